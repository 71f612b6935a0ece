// The editor's trims and angle choices name the project's clips by video and
// dot id. The project and the editor are made together here, and this is the
// one place where a change of the project reaches the editor: each re-plan
// drops what no longer matches a planned clip, a change of lead-in, lead-out
// or offset sets the video's trims aside, and other marks drop them all.
import type { ClipSegment } from "../records/plan";
import type { SegmentOverride } from "../records/view";
import { dotIdText } from "../records/keys";
import type { ProjectPlan } from "../planning/planProject";
import { createEditorStore, type EditorStore } from "./editorStore";
import { createProjectStore, type ProjectEvents, type ProjectStore, type ProjectStoreOptions } from "./projectStore";
import { createTrimShelf } from "./trimShelf";

export interface ProjectAndEditor {
  project: ProjectStore;
  editor: EditorStore;
}

/** A project and an editor that follows it. */
export function createProjectAndEditor(options: Omit<ProjectStoreOptions, "events"> = {}): ProjectAndEditor {
  const editor = createEditorStore();
  const project = createProjectStore({ ...options, events: editorFollowingProject(editor) });
  return { project, editor };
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

function pruneToPlan(editor: EditorStore, plan: ProjectPlan): void {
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
}

/** The editor's answers to the project's changes. */
export function editorFollowingProject(editor: EditorStore): ProjectEvents {
  const shelf = createTrimShelf();
  return {
    // The video's trims fit the old clips: they are set aside, and those made at the new values come back.
    trimBasisChanging: (videoId, before, after) => {
      const e = editor.getState();
      const own = trimsOf(e.segmentOverrides, videoId);
      if (own.size > 0) shelf.put(videoId, before, own);
      e.clearOverridesForVideo(videoId);
      for (const [key, trim] of shelf.take(videoId, after) ?? []) e.setSegmentOverride(key, trim);
    },
    videoRemoving: (videoId) => shelf.forget(videoId),
    // Trims and angle choices name dots by id; other marks' dot 1 is another moment.
    dotsReplacing: () => {
      shelf.clear();
      editor.getState().pruneSegmentOverrides(new Set());
      editor.getState().pruneAngleOverrides(new Set(), new Set());
    },
    replanned: (plan) => pruneToPlan(editor, plan),
  };
}
