// The benchmark project: a four-camera game with trims and camera choices,
// shared by the Node benchmark and the one that runs in the app's web view.
import { createProjectAndEditor } from "../src/model/stores/coordination";
import type { ProjectStore } from "../src/model/stores/projectStore";
import { fillProject } from "./gameProject";

export function project(n: number): ProjectStore {
  const { project, editor } = createProjectAndEditor();
  return fillProject(project, editor, n);
}

/** The edit every re-plan in the benchmarks answers: one pre-seconds change on camera B, toggling 10 and 11. */
export function preSecondsToggle(store: ProjectStore): () => void {
  let pre = 10;
  return () => {
    pre = pre === 10 ? 11 : 10;
    store.getState().updateVideoClipSettings("B", { preSeconds: pre });
  };
}

/** The edit that re-plans every camera: the same marks loaded again, as a fresh copy. */
export function marksReloaded(store: ProjectStore): () => void {
  return () => {
    const marks = store.getState().markerData!;
    store.getState().setMarker("/bench/game.json", "game.json", { ...marks, dotRecords: marks.dotRecords.slice() });
  };
}
