// Re-plan cost of a four-camera project after one setting change, the work
// done on every accepted keystroke of the video card.
import { bench, describe } from "vitest";
import { createEditorStore } from "../src/model/stores/editorStore";
import { createProjectStore, type ProjectStore } from "../src/model/stores/projectStore";
import { fillProject } from "./gameProject";

function project(n: number): ProjectStore {
  const editor = createEditorStore();
  return fillProject(createProjectStore(editor), editor, n);
}

describe("re-plan after one pre-seconds change, 4 cameras", () => {
  for (const n of [500, 2_000, 8_000]) {
    const store = project(n);
    let pre = 10;
    bench(`${n} marks`, () => {
      pre = pre === 10 ? 11 : 10;
      store.getState().updateVideoClipSettings("B", { preSeconds: pre });
    }, { time: 3_000, warmupTime: 500 });
  }
});
