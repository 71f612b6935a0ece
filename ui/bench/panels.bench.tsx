// @vitest-environment happy-dom
// The plan panels with 2,000 marks: first render, and one toggle until React
// has committed the change (the script time of the frame that shows it).
import { act, fireEvent, render } from "@testing-library/react";
import { bench, describe } from "vitest";
import { createPageStores, StoresContext, type PageStores } from "../src/kit/stores";
import { ClipPreviewPanel } from "../src/editor/ClipPreviewPanel";
import { video } from "../src/model/testing/fixtures";
import { fillProject, gameMarks } from "./gameProject";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function fourCameras(): PageStores {
  const stores = createPageStores();
  fillProject(stores.project, stores.editor, 2_000);
  return stores;
}

function oneVideo(): PageStores {
  const stores = createPageStores();
  const marks = gameMarks(2_000);
  stores.project.getState().setMarker("/bench/game.json", "game.json", marks);
  stores.project.getState().addVideo(video("A", { durationMs: marks.dotRecords[1_999].recordingTimeMs + 60_000, preSeconds: 1, postSeconds: 1 }));
  return stores;
}

function mount(stores: PageStores) {
  return render(
    <StoresContext.Provider value={stores}>
      <ClipPreviewPanel />
    </StoresContext.Provider>,
  );
}

const options = { time: 3_000, warmupTime: 500 };

describe("multi-angle matrix, 4 cameras x 2,000 marks", () => {
  const stores = fourCameras();
  bench("first render", () => {
    const view = mount(stores);
    view.unmount();
  }, { ...options, time: 5_000 });

  const view = mount(stores);
  const cell = () => view.container.querySelector("tbody tr:nth-child(5) .cell-button") as HTMLButtonElement;
  bench("camera choice toggle -> commit", () => {
    act(() => {
      fireEvent.click(cell());
    });
  }, options);
});

describe("clip table, 1 video x 2,000 marks", () => {
  const stores = oneVideo();
  bench("first render", () => {
    const view = mount(stores);
    view.unmount();
  }, options);

  mount(stores);
  let off = false;
  bench("action filter toggle (re-plan) -> commit", () => {
    off = !off;
    act(() => {
      if (off) stores.project.getState().toggleVideoAction("A", "犯规");
      else stores.project.getState().selectAllVideoActions("A");
    });
  }, options);
});
