import { describe, expect, it } from "vitest";
import type { LoopRange } from "../records/view";
import { createEditorStore } from "./editorStore";

const loop: LoopRange = { videoId: "A", startMs: 1_000, endMs: 5_000 };

function playingWithLoop() {
  const store = createEditorStore();
  store.getState().setActiveVideo("A");
  store.getState().setPlaying(true);
  store.getState().setLoopRange(loop);
  return store;
}

describe("EditorStore seeking and switching", () => {
  it.each([
    ["A", 3_000, loop, true],
    ["A", 1_000, loop, true],
    ["A", 5_000, loop, true],
    ["A", 5_001, null, true],
    ["A", 999, null, true],
    ["B", 3_000, null, false],
  ])("requestSeek(%s, %d) keeps loop %j, playing %s", (id, ms, loopAfter, playing) => {
    const store = playingWithLoop();
    store.getState().requestSeek(id, ms);
    expect(store.getState()).toMatchObject({
      activeVideoId: id,
      playheadMs: ms,
      pendingSeekMs: ms,
      loopRange: loopAfter,
      isPlaying: playing,
    });
  });

  it("setActiveVideo on another video resets the playhead and the loop; on the same does nothing", () => {
    const store = playingWithLoop();
    store.getState().requestSeek("A", 2_000);
    const before = store.getState();
    store.getState().setActiveVideo("A");
    expect(store.getState()).toBe(before);
    store.getState().setActiveVideo("B");
    expect(store.getState()).toMatchObject({
      activeVideoId: "B",
      isPlaying: false,
      playheadMs: 0,
      pendingSeekMs: null,
      loopRange: null,
    });
  });

  it.each([
    [{ keepPlaying: true }, true],
    [undefined, false],
  ])("activateVideoAt with %j keeps playing: %s, and keeps the loop", (options, playing) => {
    const store = playingWithLoop();
    store.getState().activateVideoAt("B", 7_000, options);
    expect(store.getState()).toMatchObject({
      activeVideoId: "B",
      playheadMs: 7_000,
      pendingSeekMs: 7_000,
      isPlaying: playing,
      loopRange: loop,
    });
    store.getState().activateVideoAt("B", 9_000);
    expect(store.getState().pendingSeekMs).toBe(7_000);
  });

  it.each([
    [{ ...loop }, null],
    [{ ...loop, endMs: 6_000 }, { ...loop, endMs: 6_000 }],
    [{ ...loop, videoId: "B" }, { ...loop, videoId: "B" }],
    [null, null],
  ])("setLoopRange(%j) over the current range gives %j", (range, after) => {
    const store = playingWithLoop();
    store.getState().setLoopRange(range);
    expect(store.getState().loopRange).toEqual(after);
  });

  it.each([
    [1, 2],
    [500, 200],
    [37.5, 37.5],
  ])("setPxPerSecond(%d) stores %d", (value, stored) => {
    const store = createEditorStore();
    store.getState().setPxPerSecond(value);
    expect(store.getState().pxPerSecond).toBe(stored);
  });
});

describe("EditorStore overrides", () => {
  it("setAngleOverride toggles the chosen camera", () => {
    const store = createEditorStore();
    const { setAngleOverride } = store.getState();
    setAngleOverride("12000:进球", "A");
    expect(store.getState().angleOverrides.get("12000:进球")).toBe("A");
    setAngleOverride("12000:进球", "B");
    expect(store.getState().angleOverrides.get("12000:进球")).toBe("B");
    setAngleOverride("12000:进球", "B");
    expect(store.getState().angleOverrides.has("12000:进球")).toBe(false);
    setAngleOverride("7", "A");
    setAngleOverride("7", null);
    expect(store.getState().angleOverrides.size).toBe(0);
  });

  it("replaces the map on every change", () => {
    const store = createEditorStore();
    const first = store.getState().segmentOverrides;
    store.getState().setSegmentOverride("A:1", { startMs: 0, endMs: 10 });
    const second = store.getState().segmentOverrides;
    expect(second).not.toBe(first);
    expect(first.size).toBe(0);
    store.getState().setProxyState("A", { state: "generating", progress: 0.5 });
    expect(store.getState().proxyByVideo.get("A")).toEqual({ state: "generating", progress: 0.5 });
  });

  it("prunes keep the same map when nothing goes", () => {
    const store = createEditorStore();
    const s = store.getState();
    s.setSegmentOverride("A:1", { startMs: 0, endMs: 10 });
    s.setSegmentOverride("A:2", { startMs: 20, endMs: 30 });
    s.setSegmentOverride("AB:1", { startMs: 0, endMs: 10 });
    s.setAngleOverride("1", "A");
    s.setAngleOverride("2", "B");
    const trims = store.getState().segmentOverrides;
    const angles = store.getState().angleOverrides;

    s.pruneSegmentOverrides(new Set(["A:1", "A:2", "AB:1", "C:9"]));
    s.pruneAngleOverrides(new Set(["1", "2"]), new Set(["A", "B"]));
    s.clearOverridesForVideo("C");
    expect(store.getState().segmentOverrides).toBe(trims);
    expect(store.getState().angleOverrides).toBe(angles);

    s.clearOverridesForVideo("A");
    expect([...store.getState().segmentOverrides.keys()]).toEqual(["AB:1"]);
    expect(trims.size).toBe(3);

    s.pruneAngleOverrides(new Set(["1", "2"]), new Set(["A"]));
    expect([...store.getState().angleOverrides.keys()]).toEqual(["1"]);
    s.pruneSegmentOverrides(new Set());
    expect(store.getState().segmentOverrides.size).toBe(0);
  });
});
