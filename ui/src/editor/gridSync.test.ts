import { describe, expect, it } from "vitest";
import type { ClipSegment, MultiAnglePlan } from "../model";
import { video } from "../model/testing/fixtures";
import {
  chooseAngle,
  followerRejoins,
  followerTarget,
  gridTiles,
  lastShownMs,
  seekStalled,
  switchMasterTime,
  syncDecision,
  tileNumberOfKey,
} from "./gridSync";

describe("gridTiles", () => {
  const five = ["a", "b", "c", "d", "e"].map((id) => video(id));
  it.each([
    [five.slice(0, 2), "a", "A a,B b"],
    [five, "b", "A a,B b,C c,D d"],
    [five, "e", "A a,B b,C c,E e"],
    [five, null, "A a,B b,C c,D d"],
  ])("%#: active %s", (videos, active, tiles) => {
    expect(gridTiles(videos, active).map((t) => `${t.label} ${t.video.id}`).join(",")).toBe(tiles);
  });
});

describe("syncDecision", () => {
  it.each([
    // playing, drift, rate -> seek, rate
    [true, 80, 1, false, null],
    [true, -80, 1.05, false, 1],
    [true, 120, 1, false, 0.95],
    [true, -120, 1, false, 1.05],
    [true, 120, 0.95, false, null],
    [true, 300, 1, false, 0.95],
    [true, -301, 1.05, true, 1],
    [true, 301, 1, true, 1],
    [false, 40, 1, false, null],
    [false, -60, 1, true, null],
    [false, 10, 0.95, false, 1],
    [false, 50, 1, false, null],
  ])("playing %s, drift %d at rate %d", (playing, drift, rate, seek, newRate) => {
    expect(syncDecision(playing, drift, rate)).toEqual({ seek, rate: newRate });
  });
});

describe("followerRejoins", () => {
  it.each([
    // master playing, follower paused, target, last time held at -> plays again
    [true, true, 5_000, 59_960, true],
    [true, true, 59_959, 59_960, true],
    // Held at its last frame it stays stopped: playing on would end it at once, and a play at the end restarts it.
    [true, true, 59_960, 59_960, false],
    [true, false, 5_000, 59_960, false],
    [false, true, 5_000, 59_960, false],
  ])("master playing %s, follower paused %s, target %d, held at %d", (playing, paused, target, lastMs, rejoins) => {
    expect(followerRejoins(playing, paused, target, lastMs)).toBe(rejoins);
  });
});

describe("lastShownMs", () => {
  const fps = (num: number, den: number) => ({ avgFpsNum: num, avgFpsDen: den });
  it.each([
    // duration, frame rate, end of the media -> last time a tile is sought to
    [60_000, fps(25, 1), null, 59_960],
    [60_000, fps(30_000, 1_001), null, 60_000 - 1_001_000 / 30_000],
    // No average rate reported: a frame of 33.3 ms.
    [60_000, fps(0, 0), null, 59_966.7],
    // A media shorter than the video's probed duration (a proxy cut short): its own end counts.
    [60_000, fps(25, 1), 59_000, 58_960],
    [60_000, fps(25, 1), 61_000, 59_960],
    [20, fps(25, 1), null, 0],
  ])("%d ms at %o, media ending at %s", (duration, rate, mediaEnd, last) => {
    expect(lastShownMs(video("f", { durationMs: duration, ...rate }), mediaEnd)).toBeCloseTo(last, 6);
  });
});

describe("followerTarget and switchMasterTime", () => {
  it.each([
    // mark time, offset, duration, end of the media -> target (25 fps)
    [10_000, 2_000, 60_000, null, 12_000],
    [1_000, -3_000, 60_000, null, 0],
    // Past its end a follower is held at its last frame, a frame before the end, where a seek still shows it.
    [59_000, 5_000, 60_000, null, 59_960],
    [59_960, 0, 60_000, null, 59_960],
    [59_990, 0, 60_000, null, 59_960],
    [30_000, 0, 60_000, 20_000, 19_960],
  ])("mark %d with offset %d", (mark, offset, duration, mediaEnd, target) => {
    const follower = video("f", { timeOffsetMs: offset, durationMs: duration, avgFpsNum: 25, avgFpsDen: 1 });
    expect(followerTarget(mark, follower, mediaEnd)).toBe(target);
  });

  it("keeps the moment of the match when the master changes", () => {
    const master = { timeOffsetMs: 1_000 };
    const next = (timeOffsetMs: number, durationMs: number) => video("n", { timeOffsetMs, durationMs, avgFpsNum: 25, avgFpsDen: 1 });
    expect(switchMasterTime(11_000, master, next(-2_000, 60_000))).toBe(8_000);
    expect(switchMasterTime(null, master, next(500, 60_000))).toBe(0);
    expect(switchMasterTime(11_000, master, next(0, 5_000))).toBe(4_960);
  });
});

describe("seekStalled", () => {
  it.each([
    // seeking since, now, reloads so far -> given up on
    [null, 100_000, 0, false],
    [1_000, 5_000, 0, false],
    [1_000, 5_001, 0, true],
    // After a reload that did not help, the wait doubles.
    [1_000, 9_000, 1, false],
    [1_000, 9_001, 1, true],
    [1_000, 17_001, 2, true],
  ])("seeking since %s, now %d, after %d reloads", (since, now, reloads, stalled) => {
    expect(seekStalled(since, now, reloads)).toBe(stalled);
  });
});

describe("chooseAngle", () => {
  const clip = (videoId: string, dots: (string | number)[], startMs: number, endMs: number): ClipSegment => ({
    sourceVideoId: videoId, sourceDotIds: dots, actionType: "射门", startMs, endMs, dotTimeMs: startMs, actionCount: 1,
  });
  const plan: Pick<MultiAnglePlan, "segments" | "segmentsByVideo"> = {
    segments: [clip("a", [5], 10_000, 20_000), clip("b", ["7"], 40_000, 50_000)],
    segmentsByVideo: new Map([
      ["a", [clip("a", [5], 10_000, 20_000)]],
      ["b", [clip("b", [5], 11_000, 21_000), clip("b", ["7"], 40_000, 50_000)]],
      ["c", [clip("c", ["5"], 10_000, 20_000)]],
    ]),
  };
  const videos = [video("a"), video("b", { timeOffsetMs: 1_000 }), video("c")];
  it.each([
    [15_000, "b", { kind: "chosen", notice: "此段已选用该机位", dotKey: "5" }],
    [20_000, "a", { kind: "chosen", notice: "此段已选用该机位", dotKey: "5" }],
    [39_500, "b", { kind: "chosen", notice: "此段已选用该机位", dotKey: "7" }],
    [30_000, "a", { kind: "outside", notice: "此刻不在任何高光段内" }],
    // The text "5" is another dot than the number 5.
    [15_000, "c", { kind: "unavailable", notice: "该机位此段不可用" }],
    [15_000, "gone", { kind: "unavailable", notice: "该机位此段不可用" }],
  ])("mark %d for %s", (mark, id, choice) => {
    expect(chooseAngle(plan, videos, mark, id)).toEqual(choice);
  });
});

describe("tileNumberOfKey", () => {
  it.each([["1", 4, 1], ["4", 4, 4], ["5", 4, null], ["0", 4, null], ["a", 4, null], ["F1", 4, null], ["2", 2, 2]])(
    "%s with %d tiles", (key, tiles, n) => expect(tileNumberOfKey(key, tiles)).toBe(n),
  );
});
