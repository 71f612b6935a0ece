import { describe, expect, it } from "vitest";
import { candidate, dot, marks, video } from "../model/testing/fixtures";
import {
  buildTimelineGeometry,
  isInWindow,
  keptPlacements,
  LABEL_WIDTH_PX,
  lastMarkMs,
  renderWindow,
  snapTo100Ms,
  steppedRenderWindow,
  viewWindow,
  tickStepMs,
  trimmedRange,
  wheelZoom,
} from "./timelineGeometry";
import { createEditorStore } from "../model";

describe("buildTimelineGeometry", () => {
  it.each([
    // videos (offset, duration), last mark, px/s -> origin, total, width
    [[[5_000, 60_000]], 30_000, 20, -5_000, 60_000, 1_200],
    [[[-3_000, 10_000]], 30_000, 20, 0, 30_000, 600],
    [[[0, 600]], 0, 20, 0, 1_000, 20],
    [[[0, 60_000], [2_000, 10_000], [-70_000, 5_000]], 40_000, 2, -2_000, 77_000, 154],
  ])("%j, last mark %d, %d px/s", (vids, last, pps, origin, total, width) => {
    const videos = vids.map(([timeOffsetMs, durationMs], i) => video(String(i), { timeOffsetMs, durationMs }));
    const g = buildTimelineGeometry(videos, last, pps);
    expect({ origin: g.originMs, total: g.totalMs, width: g.width }).toEqual({ origin, total, width });
    expect(g.pxToMs(g.msToPx(12_345))).toBeCloseTo(12_345, 6);
    expect(g.msToPx(g.videoToRecording(videos[0], 0))).toBeCloseTo((0 - videos[0].timeOffsetMs - origin) * (pps / 1000), 9);
    expect(g.recordingToVideo(videos[0], 1_000)).toBe(1_000 + videos[0].timeOffsetMs);
  });

  it("takes the last mark from dots and every candidate, ignored ones included", () => {
    expect(lastMarkMs(null)).toBe(0);
    expect(lastMarkMs(marks([dot(1, 9_000), dot(2, 4_000)], [candidate("c", 12_000, { status: "ignored" })]))).toBe(12_000);
  });
});

describe("ruler and zoom", () => {
  it.each([[20, 5_000], [2, 30_000], [40, 2_000], [200, 1_000], [60, 1_000], [0.05, 600_000], [0.01, 600_000]])(
    "%d px/s ticks every %d ms", (pps, step) => expect(tickStepMs(pps)).toBe(step),
  );

  it("zooms by 1.5 per button and 1.2 per wheel notch within 2 .. 200", () => {
    const editor = createEditorStore();
    const seen = [];
    for (let i = 0; i < 3; i++) {
      editor.getState().setPxPerSecond(editor.getState().pxPerSecond * 1.5);
      seen.push(editor.getState().pxPerSecond);
    }
    expect(seen).toEqual([30, 45, 67.5]);
    for (let i = 0; i < 20; i++) editor.getState().setPxPerSecond(editor.getState().pxPerSecond * 1.5);
    expect(editor.getState().pxPerSecond).toBe(200);
    for (let i = 0; i < 40; i++) editor.getState().setPxPerSecond(wheelZoom(editor.getState().pxPerSecond, 100));
    expect(editor.getState().pxPerSecond).toBe(2);
    expect(wheelZoom(20, -1)).toBe(24);
  });
});

describe("rendering window", () => {
  const win = renderWindow(1_000, 800);
  it.each([[200, 0, true], [199, 0, false], [150, 50, true], [3_400, 10, false], [2_600, 0, true], [2_601, 0, false]])(
    "x %d width %d", (x, w, shown) => expect(isInWindow(x, w, win)).toBe(shown),
  );
});

describe("drawn window", () => {
  it.each([
    [0, 1_250],
    [155, 1_250],
    [156.25, 1_250],
    [40_000, 1_250],
    [12_345, 928],
    [777, 330],
  ])("scrolled %d px in a %d px view: covers the view with room, within the rendering window, about a view wide", (scroll, view) => {
    const win = steppedRenderWindow(scroll, view);
    // What the view shows of the track area, which begins behind the label column.
    const shownFrom = scroll - LABEL_WIDTH_PX;
    const shownTo = scroll + view - LABEL_WIDTH_PX;
    const step = Math.floor(view / 8);
    expect(win.fromPx).toBeLessThanOrEqual(shownFrom - step);
    expect(win.toPx).toBeGreaterThanOrEqual(shownTo + step);
    // On a pixel edge, so the marks keep their pixel columns as the window moves.
    expect(Number.isInteger(win.fromPx)).toBe(true);
    const widest = renderWindow(scroll, view);
    expect(win.fromPx).toBeGreaterThanOrEqual(widest.fromPx);
    expect(win.toPx).toBeLessThanOrEqual(widest.toPx);
    expect(win.toPx - win.fromPx).toBeLessThanOrEqual(view + 3 * step);
    // The window of the frame the timeline appears in: inside the drawn one, so
    // the next render only adds, yet covering the view and a candidate's
    // diamond (14 px, turned) whose point lies just past either edge.
    const first = viewWindow(scroll, view);
    expect(first.fromPx).toBeGreaterThanOrEqual(win.fromPx);
    expect(first.toPx).toBeLessThanOrEqual(win.toPx);
    expect(first.fromPx).toBeLessThanOrEqual(shownFrom - 10);
    expect(first.toPx).toBeGreaterThanOrEqual(shownTo + 10);
  });

  it("moves only every eighth of a view", () => {
    expect(steppedRenderWindow(100, 800)).toEqual(steppedRenderWindow(199, 800));
    expect(steppedRenderWindow(200, 800)).not.toEqual(steppedRenderWindow(199, 800));
  });

  it("keeps the videos' placements while no video moves", () => {
    const a = video("A", { timeOffsetMs: 500 });
    const b = video("B");
    const placed = keptPlacements([a, b], undefined);
    expect(keptPlacements([{ ...a, selectedActions: new Set(["射门"]) }, b], placed)).toBe(placed);
    const moved = [a, { ...b, timeOffsetMs: 1 }];
    expect(keptPlacements(moved, placed)).toBe(moved);
    const longer = [a, { ...b, durationMs: 61_000 }];
    expect(keptPlacements(longer, placed)).toBe(longer);
    const swapped = [b, a];
    expect(keptPlacements(swapped, placed)).toBe(swapped);
  });
});

describe("trimming", () => {
  it.each([
    [12_349, 12_300], [12_350, 12_400], [-50, 0], [-51, -100],
  ])("snaps %d to %d", (ms, snapped) => expect(snapTo100Ms(ms)).toBe(snapped));

  const clip = { startMs: 12_340, endMs: 20_000 };
  it.each([
    ["in", 1_234, { startMs: 13_600, endMs: 20_000 }],
    ["in", 50_000, { startMs: 19_500, endMs: 20_000 }],
    ["in", -50_000, { startMs: 0, endMs: 20_000 }],
    ["out", -50_000, { startMs: 12_340, endMs: 12_800 }],
    ["out", 50_000, { startMs: 12_340, endMs: 60_000 }],
    ["out", 0, { startMs: 12_340, endMs: 20_000 }],
  ] as const)("%s edge by %d", (edge, delta, range) => {
    expect(trimmedRange(edge, clip, delta, 60_000)).toEqual(range);
  });

  it("keeps a clip too short for both bounds inside the video", () => {
    expect(trimmedRange("in", { startMs: 100, endMs: 300 }, 1_000, 60_000)).toEqual({ startMs: 0, endMs: 300 });
    expect(trimmedRange("out", { startMs: 59_800, endMs: 59_900 }, -1_000, 60_000)).toEqual({ startMs: 59_800, endMs: 60_000 });
  });

  it("may leave a rounded edge up to 50 ms past its bound", () => {
    expect(trimmedRange("out", { startMs: 0, endMs: 1_000 }, 10_000, 10_050)).toEqual({ startMs: 0, endMs: 10_100 });
    expect(trimmedRange("in", { startMs: 0, endMs: 1_050 }, 10_000, 60_000)).toEqual({ startMs: 600, endMs: 1_050 });
  });
});
