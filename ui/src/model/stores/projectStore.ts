// The project being edited. Every action that changes an input re-plans at
// once, from scratch, and drops the trims and angle choices that no longer
// match a planned clip.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { EndpointInfo, MarkerData } from "../records/marks";
import type { ClipSegment, MultiAnglePlan, OutputMode, Readiness } from "../records/plan";
import type { SegmentOverride } from "../records/view";
import type { VideoSource } from "../records/video";
import { dotIdText } from "../records/keys";
import { sameDots } from "../markers/sameDots";
import { planProject } from "../planning/planProject";
import { editorStore, type EditorStore } from "./editorStore";
import { availableActionsOf, availableEndpointsOf } from "./markerVocabulary";
import { toggleSelection } from "./selection";
import { createTrimShelf, sameTrimBasis } from "./trimShelf";

export interface ClipSettings {
  preSeconds?: number;
  postSeconds?: number;
}

export interface ProjectState {
  videos: VideoSource[];
  defaultPreSeconds: number;
  defaultPostSeconds: number;
  /** The mark file's path, or "cloud:" and the session id. */
  markerPath: string | null;
  markerFileName: string | null;
  markerData: MarkerData | null;
  availableActions: string[];
  availableEndpoints: EndpointInfo[];
  outputMode: OutputMode;
  segments: ClipSegment[];
  multiAnglePlan: MultiAnglePlan | null;
  readiness: Readiness;

  addVideo(video: VideoSource): void;
  removeVideo(id: string): void;
  moveVideoUp(id: string): void;
  moveVideoDown(id: string): void;
  updateVideoClipSettings(id: string, settings: ClipSettings): void;
  setVideoPlaybackSpeed(id: string, speed: number): void;
  setVideoTimeOffset(id: string, ms: number): void;
  toggleVideoAction(id: string, action: string): void;
  selectAllVideoActions(id: string): void;
  toggleVideoEndpoint(id: string, key: string): void;
  selectAllVideoEndpoints(id: string): void;
  setMarker(path: string, fileName: string, markerData: MarkerData): void;
  setOutputMode(mode: OutputMode): void;
}

export type ProjectStore = StoreApi<ProjectState>;

/** Remembers a camera's offset for its venue (the camera-folder import's offset memory). */
export type CameraOffsetRecorder = (cameraId: string, offsetMs: number, venueName: string | null | undefined) => void;

export interface ProjectStoreOptions {
  rememberCameraOffset?: CameraOffsetRecorder;
}

interface ReplanInputs {
  videos?: VideoSource[];
  markerData?: MarkerData | null;
  outputMode?: OutputMode;
}

function mapVideo(videos: VideoSource[], id: string, change: (v: VideoSource) => VideoSource): VideoSource[] {
  const i = videos.findIndex((v) => v.id === id);
  if (i < 0) return videos;
  const next = videos.slice();
  next[i] = change(videos[i]);
  return next;
}

/**
 * The stored trim keys that a planned clip still has (clipKey: video id, ":",
 * first dot id). Only the few stored keys are looked up, so a re-plan does not
 * build a key text for every clip of every video.
 */
function plannedKeysAmong(keys: Iterable<string>, clipLists: Iterable<readonly ClipSegment[]>): Set<string> {
  // Every way of reading a key as video id ":" dot text: ids may hold ":" themselves.
  const asked = new Map<string, Set<string>>();
  for (const key of keys) {
    for (let i = key.indexOf(":"); i >= 0; i = key.indexOf(":", i + 1)) {
      const id = key.slice(0, i);
      let dots = asked.get(id);
      if (!dots) asked.set(id, (dots = new Set()));
      dots.add(key.slice(i + 1));
    }
  }
  const planned = new Set<string>();
  for (const clips of clipLists) {
    for (const clip of clips) {
      const dots = asked.get(clip.sourceVideoId);
      if (!dots) continue;
      const dot = dotIdText(clip.sourceDotIds[0]);
      if (dots.has(dot)) planned.add(`${clip.sourceVideoId}:${dot}`);
    }
  }
  return planned;
}

/** The trims that clearOverridesForVideo removes for the video. */
function trimsOf(overrides: ReadonlyMap<string, SegmentOverride>, videoId: string): ReadonlyMap<string, SegmentOverride> {
  const prefix = `${videoId}:`;
  return new Map([...overrides].filter(([key]) => key.startsWith(prefix)));
}

function swap(videos: VideoSource[], i: number, j: number): VideoSource[] {
  const next = videos.slice();
  [next[i], next[j]] = [next[j], next[i]];
  return next;
}

export function createProjectStore(editor: EditorStore, options: ProjectStoreOptions = {}): ProjectStore {
  return createStore<ProjectState>()((set, get) => {
    /** Plans from the changed inputs, stores the plan with any other fields in one change, then prunes. */
    const replan = (inputs: ReplanInputs, other: Partial<ProjectState> = {}) => {
      const s = get();
      const markerData = inputs.markerData !== undefined ? inputs.markerData : s.markerData;
      const plan = planProject(inputs.videos ?? s.videos, markerData, inputs.outputMode ?? s.outputMode);
      set({
        ...other,
        markerData,
        videos: plan.videos,
        outputMode: plan.outputMode,
        segments: plan.segments,
        multiAnglePlan: plan.multiAnglePlan,
        readiness: plan.readiness,
      });

      // Pruning an empty map changes nothing, so its key set is not even built.
      const e = editor.getState();
      if (e.segmentOverrides.size > 0) {
        // Every planned clip: each video's own list (the project's clips are
        // drawn from them) and the interleaved list.
        const multi = plan.multiAnglePlan;
        const lists = multi ? [...multi.segmentsByVideo.values(), multi.segments] : [plan.segments];
        e.pruneSegmentOverrides(plannedKeysAmong(e.segmentOverrides.keys(), lists));
      }
      if (e.angleOverrides.size > 0) {
        // Only the first dots that hold a choice matter to the prune.
        const chosen = e.angleOverrides;
        const firstDots = new Set<string>();
        for (const clip of plan.multiAnglePlan?.segments ?? []) {
          const key = dotIdText(clip.sourceDotIds[0]);
          if (chosen.has(key)) firstDots.add(key);
        }
        e.pruneAngleOverrides(firstDots, new Set(plan.videos.map((v) => v.id)));
      }
    };
    const changeVideo = (id: string, change: (v: VideoSource) => VideoSource) =>
      replan({ videos: mapVideo(get().videos, id, change) });
    const shelf = createTrimShelf();
    /**
     * A change of lead-in, lead-out or offset: the video's trims are set aside
     * (they fit the old clips) and the trims made at the new values come back.
     * A change that leaves all three as they are keeps the trims.
     */
    const changeTrimBasis = (id: string, change: (v: VideoSource) => VideoSource) => {
      const videos = get().videos;
      const current = videos.find((v) => v.id === id);
      if (!current) {
        replan({ videos });
        return;
      }
      const next = change(current);
      if (!sameTrimBasis(current, next)) {
        const e = editor.getState();
        const own = trimsOf(e.segmentOverrides, id);
        if (own.size > 0) shelf.put(id, current, own);
        e.clearOverridesForVideo(id);
        for (const [key, trim] of shelf.take(id, next) ?? []) e.setSegmentOverride(key, trim);
      }
      replan({ videos: mapVideo(videos, id, () => next) });
    };

    return {
      videos: [],
      defaultPreSeconds: 10,
      defaultPostSeconds: 2,
      markerPath: null,
      markerFileName: null,
      markerData: null,
      availableActions: [],
      availableEndpoints: [],
      outputMode: "both",
      segments: [],
      multiAnglePlan: null,
      readiness: "idle",

      addVideo: (video) => replan({ videos: [...get().videos, video] }),
      removeVideo: (id) => {
        shelf.forget(id);
        replan({ videos: get().videos.filter((v) => v.id !== id) });
      },
      moveVideoUp: (id) => {
        const videos = get().videos;
        const i = videos.findIndex((v) => v.id === id);
        if (i <= 0) return;
        replan({ videos: swap(videos, i - 1, i) });
      },
      moveVideoDown: (id) => {
        const videos = get().videos;
        const i = videos.findIndex((v) => v.id === id);
        if (i < 0 || i === videos.length - 1) return;
        replan({ videos: swap(videos, i, i + 1) });
      },
      updateVideoClipSettings: (id, settings) => {
        const v = get().videos.find((x) => x.id === id);
        const pre = settings.preSeconds ?? v?.preSeconds;
        const post = settings.postSeconds ?? v?.postSeconds;
        if (v && pre === v.preSeconds && post === v.postSeconds) return;
        changeTrimBasis(id, (x) => ({ ...x, preSeconds: pre ?? x.preSeconds, postSeconds: post ?? x.postSeconds }));
      },
      setVideoPlaybackSpeed: (id, speed) => changeVideo(id, (v) => ({ ...v, playbackSpeed: speed })),
      setVideoTimeOffset: (id, ms) => {
        const v = get().videos.find((x) => x.id === id);
        if (v && v.timeOffsetMs === ms && v.timeOffsetMode === "manual") return;
        const provenance = v?.provenance;
        if (provenance?.cameraId && options.rememberCameraOffset) {
          // A failure to remember must not stop the user's change.
          try {
            options.rememberCameraOffset(provenance.cameraId, ms, provenance.venueName);
          } catch {
            /* ignored */
          }
        }
        changeTrimBasis(id, (x) => ({ ...x, timeOffsetMs: ms, timeOffsetMode: "manual" }));
      },
      toggleVideoAction: (id, action) =>
        changeVideo(id, (v) => ({
          ...v,
          selectedActions: toggleSelection(v.selectedActions, action, get().availableActions),
        })),
      selectAllVideoActions: (id) => changeVideo(id, (v) => ({ ...v, selectedActions: null })),
      toggleVideoEndpoint: (id, key) =>
        changeVideo(id, (v) => ({
          ...v,
          selectedEndpoints: toggleSelection(
            v.selectedEndpoints,
            key,
            get().availableEndpoints.map((e) => e.endpointId),
          ),
        })),
      selectAllVideoEndpoints: (id) => changeVideo(id, (v) => ({ ...v, selectedEndpoints: null })),
      setMarker: (path, fileName, markerData) => {
        const previous = get().markerData;
        if (!previous || !sameDots(previous.dotRecords, markerData.dotRecords)) {
          // Trims and angle choices name dots by id; other marks' dot 1 is another moment.
          shelf.clear();
          editor.getState().pruneSegmentOverrides(new Set());
          editor.getState().pruneAngleOverrides(new Set(), new Set());
        }
        const videos = get().videos.map((v) =>
          v.selectedActions == null && v.selectedEndpoints == null
            ? v
            : { ...v, selectedActions: null, selectedEndpoints: null },
        );
        replan(
          { videos, markerData },
          {
            markerPath: path,
            markerFileName: fileName,
            availableActions: availableActionsOf(markerData.dotRecords),
            availableEndpoints: availableEndpointsOf(markerData.dotRecords),
          },
        );
      },
      // The multi-angle fallback is part of every re-plan.
      setOutputMode: (mode) => replan({ outputMode: mode }),
    };
  });
}

let cameraOffsetRecorder: CameraOffsetRecorder | null = null;

/** Installs the offset memory of the camera-folder import for the page's project store. */
export function setCameraOffsetRecorder(recorder: CameraOffsetRecorder | null): void {
  cameraOffsetRecorder = recorder;
}

export const projectStore: ProjectStore = createProjectStore(editorStore, {
  rememberCameraOffset: (cameraId, offsetMs, venueName) => cameraOffsetRecorder?.(cameraId, offsetMs, venueName),
});
