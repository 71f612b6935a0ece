// The project being edited. Every action that changes an input re-plans at
// once, from scratch, and tells its events what happened, so the editor can
// drop the trims and angle choices that no longer match a planned clip.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { EndpointInfo, MarkerData } from "../records/marks";
import type { ClipSegment, MultiAnglePlan, OutputMode, Readiness } from "../records/plan";
import type { VideoSource } from "../records/video";
import { sameDots } from "../markers/sameDots";
import { planProject, type ProjectPlan } from "../planning/planProject";
import { availableActionsOf, availableEndpointsOf } from "./markerVocabulary";
import { toggleSelection } from "./selection";
import { sameTrimBasis, type TrimBasis } from "./trimShelf";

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

/** What the project tells those who keep state about its clips, as it happens. */
export interface ProjectEvents {
  /** Before a video's lead-in, lead-out or offset changes: its clips move. */
  trimBasisChanging(videoId: string, before: TrimBasis, after: TrimBasis): void;
  /** Before a video leaves the project. */
  videoRemoving(videoId: string): void;
  /** Before marks with other dots replace the loaded ones: dot ids now name other moments. */
  dotsReplacing(): void;
  /** After every re-plan, with the plan now stored. */
  replanned(plan: ProjectPlan): void;
}

export interface ProjectStoreOptions {
  events?: ProjectEvents;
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

function swap(videos: VideoSource[], i: number, j: number): VideoSource[] {
  const next = videos.slice();
  [next[i], next[j]] = [next[j], next[i]];
  return next;
}

export function createProjectStore(options: ProjectStoreOptions = {}): ProjectStore {
  const events = options.events;
  return createStore<ProjectState>()((set, get) => {
    /** Plans from the changed inputs, stores the plan with any other fields in one change, then tells. */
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
      events?.replanned(plan);
    };
    const changeVideo = (id: string, change: (v: VideoSource) => VideoSource) =>
      replan({ videos: mapVideo(get().videos, id, change) });
    /** A change of lead-in, lead-out or offset; one that leaves all three as they are is no such change. */
    const changeTrimBasis = (id: string, change: (v: VideoSource) => VideoSource) => {
      const videos = get().videos;
      const current = videos.find((v) => v.id === id);
      if (!current) {
        replan({ videos });
        return;
      }
      const next = change(current);
      if (!sameTrimBasis(current, next)) events?.trimBasisChanging(id, current, next);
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
        events?.videoRemoving(id);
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
        if (!previous || !sameDots(previous.dotRecords, markerData.dotRecords)) events?.dotsReplacing();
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
