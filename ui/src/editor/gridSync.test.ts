import { describe, expect, it } from "vitest";
import type { ClipSegment, MultiAnglePlan } from "../model";
import { video } from "../model/testing/fixtures";
import {
  chooseAngle,
  chosenWithoutSeek,
  endCheckDelayMs,
  endLookaheadMs,
  followerStep,
  followerTarget,
  gridTiles,
  keptOrder,
  lastShownMs,
  masterStep,
  nextGapEstimate,
  seekLanding,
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

describe("keptOrder", () => {
  it.each([
    // in the page before, the tiles now -> in the page
    [[], ["a", "b", "c"], ["a", "b", "c"]],
    // Cameras that change places stay where they are in the page.
    [["a", "b", "c"], ["b", "a", "c"], ["a", "b", "c"]],
    [["a", "b", "c", "d"], ["a", "b", "c", "e"], ["a", "b", "c", "e"]],
    [["a", "b", "c"], ["c", "a"], ["a", "c"]],
    [["b", "a"], ["a", "b", "d"], ["b", "a", "d"]],
  ])("%j to %j", (previous, ids, order) => {
    expect(keptOrder(previous, ids)).toEqual(order);
  });
});

describe("syncDecision", () => {
  const ntsc = 1_001_000 / 30_000;
  it.each([
    // playing, position, target, rate, frame -> seek, rate
    [true, 10_080, 10_000, 1, 40, false, null],
    [true, 9_920, 10_000, 1.05, 40, false, 1],
    [true, 10_120, 10_000, 1, 40, false, 0.95],
    [true, 9_880, 10_000, 1, 40, false, 1.05],
    [true, 10_120, 10_000, 0.95, 40, false, null],
    [true, 10_300, 10_000, 1, 40, false, 0.95],
    [true, 9_699, 10_000, 1.05, 40, true, 1],
    [true, 10_301, 10_000, 1, 40, true, 1],
    // Paused: more than half of one of its own frames off is sought, so one frame step of the master moves it.
    [false, 10_019, 10_001, 1, 40, false, null],
    [false, 10_021, 10_000, 1, 40, true, null],
    [false, 10_000, 10_040, 1, 40, true, null],
    [false, 9_990, 10_000, 1, ntsc, false, null],
    [false, 10_000, 10_017, 1, ntsc, true, null],
    // Less than half a frame off, but showing the frame before its target's: its last one, say.
    [false, 9_953, 9_960, 1, 40, true, null],
    [false, 9_960, 9_960 - 1e-9, 1, 40, false, null],
    [false, 10_010, 10_000, 0.95, 40, false, 1],
    [false, 10_000, 10_000, 1, 40, false, null],
  ])("playing %s at %d for %d at rate %d, frames of %d ms", (playing, position, target, rate, frame, seek, newRate) => {
    expect(syncDecision(playing, position, target, rate, frame)).toEqual({ seek, rate: newRate });
  });
});

describe("seekLanding", () => {
  it.each([
    // playing, seeking for -> left to land
    [true, 0, true],
    [true, 1_999, true],
    [true, 2_000, false],
    [true, null, false],
    // A paused follower is sought whenever its moment moves: frame steps.
    [false, 100, false],
  ])("playing %s, seeking for %s ms", (playing, seekingFor, landing) => {
    expect(seekLanding(playing, seekingFor)).toBe(landing);
  });
});

describe("the stop before a playing tile's end", () => {
  it.each([
    // gap estimate so far, gap of this frame -> new estimate
    [0, 16, 16],
    [16, 400, 400],
    // One slow frame fades: a tenth less each frame.
    [400, 16, 360],
    [20, 16, 18],
  ])("estimate %d, gap %d", (previous, gap, next) => {
    expect(nextGapEstimate(previous, gap)).toBeCloseTo(next, 6);
  });

  it.each([
    // gap estimate, rate -> lookahead
    [16, 1, 100],
    [300, 1, 450],
    [300, 1.05, 472.5],
    [2_000, 1, 1_000],
  ])("gap %d at rate %d", (gap, rate, lookahead) => {
    expect(endLookaheadMs(gap, rate)).toBeCloseTo(lookahead, 6);
  });

  it.each([
    // own time of the moment, master playing, lookahead -> plays, target (last frame at 9 960)
    [5_000, true, 100, true, 5_000],
    [0, true, 100, true, 0],
    [5_000, false, 100, false, 5_000],
    // Before its start it waits at its first frame.
    [-1, true, 100, false, 0],
    [-4_000, true, 100, false, 0],
    // Close to its end while the master plays it is held at its last frame, and past its end in any case.
    [9_859, true, 100, true, 9_859],
    [9_860, true, 100, false, 9_960],
    [9_000, true, 1_000, false, 9_960],
    [9_900, false, 100, false, 9_900],
    [12_000, true, 100, false, 9_960],
    [12_000, false, 100, false, 9_960],
  ])("own time %d, master playing %s, lookahead %d", (own, masterPlaying, lookahead, plays, target) => {
    expect(followerStep(own, 9_960, masterPlaying, lookahead)).toEqual({ plays, targetMs: target });
  });

  it.each([
    // playing tiles (time left to their last frame, rate) -> the loop looks again after
    [[], null],
    [[{ remainingMs: 5_000, rate: 1 }], 4_900],
    [[{ remainingMs: 5_000, rate: 1 }, { remainingMs: 1_050, rate: 1.05 }], 900],
    [[{ remainingMs: 60, rate: 1 }], 0],
  ])("%j", (playing, delay) => {
    const got = endCheckDelayMs(playing);
    if (delay === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(delay, 6);
  });

  const loop = (videoId: string, startMs: number, endMs: number) => ({ videoId, startMs, endMs });
  it.each([
    // position, last shown, lookahead, loop range -> step
    [5_000, 39_960, 100, null, { kind: "play" }],
    [39_860, 39_960, 100, null, { kind: "hold", ms: 39_960 }],
    [39_990, 39_960, 100, null, { kind: "hold", ms: 39_960 }],
    [39_000, 39_960, 1_000, null, { kind: "hold", ms: 39_960 }],
    [20_100, 39_960, 100, loop("m", 10_000, 20_000), { kind: "restart", ms: 10_000 }],
    [15_000, 39_960, 100, loop("m", 10_000, 20_000), { kind: "play" }],
    // A loop range up to the end starts again instead of holding.
    [39_900, 39_960, 100, loop("m", 10_000, 40_000), { kind: "restart", ms: 10_000 }],
    // Another video's loop range is not the master's.
    [39_900, 39_960, 100, loop("x", 10_000, 40_000), { kind: "hold", ms: 39_960 }],
    [25_000, 39_960, 100, loop("x", 10_000, 20_000), { kind: "play" }],
  ])("master at %d, last frame at %d, lookahead %d, loop %j", (position, last, lookahead, range, step) => {
    expect(masterStep(position, last, lookahead, range, "m")).toEqual(step);
  });
});

describe("chosenWithoutSeek", () => {
  it.each([
    // active before, active after, waiting seek after -> a plain choice
    ["a", "b", null, true],
    // A seek into another video or a tile click carry their time.
    ["a", "b", 12_000, false],
    ["a", "a", null, false],
    // The first video of a project becomes active with nothing shown before.
    [null, "a", null, true],
    ["a", null, null, false],
  ])("%s to %s, seek waiting %s", (before, after, pending, plain) => {
    expect(chosenWithoutSeek({ activeVideoId: before }, { activeVideoId: after, pendingSeekMs: pending })).toBe(plain);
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
    // seeking since, now, reloads so far, played into its end -> given up on
    [null, 100_000, 0, false, false],
    [1_000, 5_000, 0, false, false],
    [1_000, 5_001, 0, false, true],
    // After a reload that did not help, the wait doubles.
    [1_000, 9_000, 1, false, false],
    [1_000, 9_001, 1, false, true],
    [1_000, 17_001, 2, false, true],
    // After it played into its end, a paused seek never finishes: it is reloaded at once, once.
    [1_000, 1_000, 0, true, true],
    [null, 1_000, 0, true, false],
    [1_000, 1_000, 1, true, false],
  ])("seeking since %s, now %d, after %d reloads, played to its end %s", (since, now, reloads, playedToEnd, stalled) => {
    expect(seekStalled(since, now, reloads, playedToEnd)).toBe(stalled);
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
