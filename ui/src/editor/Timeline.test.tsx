// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createPageStores, StoresContext, type PageStores } from "../kit/stores";
import { candidate, dot, marks, video } from "../model/testing/fixtures";
import { Timeline } from "./Timeline";

afterEach(cleanup);

// The page's layout does not run here: the scrolling area is given the width of the default viewport.
const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth");
beforeAll(() => Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 800 }));
afterAll(() => {
  if (width) Object.defineProperty(HTMLElement.prototype, "clientWidth", width);
});

function mount(setup: (s: PageStores) => void) {
  const stores = createPageStores();
  setup(stores);
  render(
    <StoresContext.Provider value={stores}>
      <Timeline />
    </StoresContext.Provider>,
  );
  return stores;
}

/** Two 60 s videos, B starting 5 s before the marks; one dot at 30 s; 20 px/s with the axis from -5 s. */
function project(s: PageStores) {
  s.project.getState().addVideo(video("A"));
  s.project.getState().addVideo(video("B", { timeOffsetMs: 5_000, timeOffsetMode: "manual" }));
  s.project.getState().setMarker("/m.json", "m.json", marks([dot(1, 30_000)], [candidate("late", 62_000), candidate("b-only", -3_000)]));
  s.editor.getState().setActiveVideo("A");
}

/** A click at x px of a track area whose left edge is at 0. */
function clickAt(el: Element, x: number) {
  fireEvent.click(el, { clientX: x });
}

describe("Timeline", () => {
  it("shows only the empty box until videos and marks are both there", () => {
    mount((s) => s.project.getState().addVideo(video("A")));
    expect(screen.getByText("导入视频与打点文件后显示时间轴")).toBeTruthy();
    expect(screen.queryByTestId("timeline")).toBeNull();
  });

  it("seeks from a track click inside the video's span and ignores one outside it", () => {
    const stores = mount(project);
    const [areaA] = document.querySelectorAll(".timeline-track-area");
    // x 50 is mark time -2.5 s: before A starts.
    clickAt(areaA, 50);
    expect(stores.editor.getState().pendingSeekMs).toBeNull();
    // x 200 is mark time 5 s: A's own 5 s.
    clickAt(areaA, 200);
    expect(stores.editor.getState()).toMatchObject({ activeVideoId: "A", pendingSeekMs: 5_000 });
    expect(screen.getByText("01:00.0 · 偏移 5.0s")).toBeTruthy();
  });

  it("jumps to a candidate in the video that holds it, or nowhere", () => {
    const stores = mount((s) => {
      project(s);
      s.project.getState().setMarker("/m.json", "m.json", marks([], [candidate("late", 62_000), candidate("b-only", -3_000), candidate("both", 50_000)]));
      // Zoomed out so the whole axis lies in view (the stretch beyond it is drawn a frame later).
      s.editor.getState().setPxPerSecond(8);
    });
    fireEvent.click(screen.getByTitle("高光 00:50.0 · score_only（点击跳转）"));
    expect(stores.editor.getState()).toMatchObject({ activeVideoId: "A", pendingSeekMs: 50_000 });
    act(() => stores.editor.getState().consumeSeek());
    const late = screen.getByTitle("高光 01:02.0 · score_only（点击跳转）");
    const bOnly = screen.getByTitle("高光 -00:03.0 · score_only（点击跳转）");
    fireEvent.click(late);
    // 62 s lies past A's end but within B (62 + 5 = 67 > 60): no video holds it.
    expect(stores.editor.getState().pendingSeekMs).toBeNull();
    fireEvent.click(bOnly);
    expect(stores.editor.getState()).toMatchObject({ activeVideoId: "B", pendingSeekMs: 2_000, isPlaying: false });
  });

  it("draws only what is in view, without trim handles, in the frame it appears; the stretch beyond the view and the handles follow once that frame is painted", async () => {
    // 20 px/s from -5 s: the view (800 px less the labels) shows the track up to 27 s;
    // a candidate's diamond 5 px past that edge still shows its corner.
    mount((s) => {
      project(s);
      s.project.getState().setMarker("/m.json", "m.json", marks([dot(1, 10_000)], [candidate("seen", 10_000), candidate("edge", 27_250), candidate("beyond", 32_000)]));
    });
    const blocks = screen.getAllByTestId("clip-block");
    const handles = () => document.querySelectorAll('[data-testid="clip-block"] .clip-handle').length;
    expect(blocks.length).toBe(2);
    expect(handles()).toBe(0);
    expect(screen.getByTitle("高光 00:10.0 · score_only（点击跳转）")).toBeTruthy();
    expect(screen.getByTitle("高光 00:27.2 · score_only（点击跳转）")).toBeTruthy();
    expect(screen.queryByTitle("高光 00:32.0 · score_only（点击跳转）")).toBeNull();
    expect(await screen.findByTitle("高光 00:32.0 · score_only（点击跳转）")).toBeTruthy();
    expect(handles()).toBe(2 * blocks.length);
  });

  it("stores a trim when a handle is pressed and released, and turns the block amber", async () => {
    const stores = mount(project);
    const block = screen.getAllByTestId("clip-block")[0];
    expect(block.getAttribute("data-amber")).toBe("false");
    const clip = stores.project.getState().segments.find((c) => c.sourceVideoId === "A")!;
    // The handles come once the timeline's first frame is painted.
    const handle = await waitFor(() => block.querySelector('[data-edge="in"]') ?? Promise.reject(new Error("no handle yet")));
    fireEvent.pointerDown(handle, { clientX: 100, pointerId: 1 });
    fireEvent.pointerUp(handle, { clientX: 100, pointerId: 1 });
    expect([...stores.editor.getState().segmentOverrides.values()]).toEqual([{ startMs: clip.startMs, endMs: clip.endMs }]);
    expect(screen.getAllByTestId("clip-block")[0].getAttribute("data-amber")).toBe("true");
    // The press reached neither the block nor the track.
    expect(stores.editor.getState().pendingSeekMs).toBeNull();
  });

  it("draws the clips in view and the ones a scroll brings into view", () => {
    // A 600 s video with a mark every 20 s: 12 s clips, their blocks 240 px wide and 400 px apart at 20 px/s.
    mount((s) => {
      s.project.getState().addVideo(video("A", { durationMs: 600_000 }));
      s.project.getState().setMarker("/m.json", "m.json", marks(Array.from({ length: 29 }, (_, i) => dot(i, (i + 1) * 20_000))));
    });
    const lefts = () => screen.getAllByTestId("clip-block").map((b) => b.style.left);
    // The view shows 0 .. 640 px of the track area (800 px less the label column); an eighth of a view either side.
    expect(lefts()).toEqual(["200px", "600px"]);
    const scroller = screen.getByTestId("timeline-scroller");
    Object.defineProperty(scroller, "scrollLeft", { configurable: true, value: 4_000 });
    fireEvent.scroll(scroller);
    // 3 840 .. 4 640 px in view: the clip at 3 400 .. 3 640 px lies more than a step away.
    expect(lefts()).toEqual(["3800px", "4200px", "4600px"]);
  });

  it("reads the view's width when the layout reports it, and draws for that width before the frame is shown", () => {
    let reads = 0;
    let width = 800;
    const observers: (() => void)[] = [];
    const realObserver = globalThis.ResizeObserver;
    globalThis.ResizeObserver = class {
      constructor(private report: () => void) {}
      observe() {
        observers.push(() => this.report());
      }
      unobserve() {}
      disconnect() {}
    } as unknown as typeof ResizeObserver;
    Object.defineProperty(HTMLElement.prototype, "clientWidth", {
      configurable: true,
      get: () => {
        reads++;
        return width;
      },
    });
    try {
      mount(project);
      // A read in the middle of the commit would lay the page out there.
      expect(reads).toBe(0);
      width = 1_200;
      observers.forEach((report) => report());
      expect(screen.getByTestId("timeline-ruler").style.width).toBe("1200px");
    } finally {
      globalThis.ResizeObserver = realObserver;
      Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 800 });
    }
  });

  it("zooms by 1.5 with the buttons and by 1.2 with Ctrl and the wheel", () => {
    const stores = mount(project);
    fireEvent.click(screen.getByTitle("放大（Ctrl+滚轮）"));
    expect(stores.editor.getState().pxPerSecond).toBe(30);
    const scroller = screen.getByTestId("timeline-scroller");
    const plain = new WheelEvent("wheel", { deltaY: -100, bubbles: true, cancelable: true });
    act(() => {
      scroller.dispatchEvent(plain);
    });
    expect(plain.defaultPrevented).toBe(false);
    const zoom = new WheelEvent("wheel", { deltaY: -100, bubbles: true, cancelable: true });
    // The test DOM's wheel events take no modifier keys from their init.
    Object.defineProperty(zoom, "ctrlKey", { value: true });
    act(() => {
      scroller.dispatchEvent(zoom);
    });
    expect(zoom.defaultPrevented).toBe(true);
    expect(stores.editor.getState().pxPerSecond).toBe(36);
  });
});
