import { describe, expect, it } from "vitest";
import { candidate, marks, video } from "../model/testing/fixtures";
import { candidateJumpTarget, frameStepTarget } from "./editorKeys";

describe("frameStepTarget", () => {
  it.each<[string, Parameters<typeof video>[1], number, -1 | 1, number]>([
    ["Right on 25/1", { avgFpsNum: 25, avgFpsDen: 1 }, 1_000, 1, 1_040],
    ["Left on 25/1", { avgFpsNum: 25, avgFpsDen: 1 }, 1_000, -1, 960],
    ["Right on 30000/1001", { avgFpsNum: 30_000, avgFpsDen: 1_001 }, 1_000, 1, 1_000 + 1_001_000 / 30_000],
    ["Right without an average rate", { avgFpsNum: 0, avgFpsDen: 0 }, 1_000, 1, 1_033.3],
    ["Left at 0 stays at 0", { avgFpsNum: 25, avgFpsDen: 1 }, 0, -1, 0],
    ["Left near 0 stops at 0", { avgFpsNum: 25, avgFpsDen: 1 }, 10, -1, 0],
    ["Right at the end stays at the end", { avgFpsNum: 25, avgFpsDen: 1 }, 60_000, 1, 60_000],
    // The end shows its last frame from 59 960: a step back shows the one before it.
    ["Left at the end", { avgFpsNum: 25, avgFpsDen: 1 }, 60_000, -1, 59_920],
    ["Left from the last frame's time", { avgFpsNum: 25, avgFpsDen: 1 }, 59_960, -1, 59_920],
    ["Left within the last frame", { avgFpsNum: 25, avgFpsDen: 1 }, 59_990, -1, 59_920],
  ])("%s", (_name, fields, playhead, direction, expected) => {
    expect(frameStepTarget(video("A", fields), playhead, direction)).toBeCloseTo(expected, 6);
  });
});

describe("candidateJumpTarget", () => {
  const near = [candidate("a", 10_000), candidate("b", 10_030)];
  it.each<[string, ReturnType<typeof candidate>[], number, number, -1 | 1, number | null]>([
    ["Down skips candidates within 50 ms", near, 0, 10_000, 1, null],
    ["Down lands on the next one beyond them", [...near, candidate("c", 12_000)], 0, 10_000, 1, 12_000],
    ["Down takes a candidate 51 ms on", [candidate("a", 10_051)], 0, 10_000, 1, 10_051],
    ["Down skips one exactly 50 ms on", [candidate("a", 10_050)], 0, 10_000, 1, null],
    ["Up takes the last one more than 50 ms before", [candidate("a", 5_000), candidate("b", 8_000), candidate("c", 9_990)], 0, 10_000, -1, 8_000],
    ["the offset moves the reference and the target", [candidate("a", 10_000), candidate("b", 20_000)], 5_000, 15_000, 1, 25_000],
    ["Up before the video's start does nothing", [candidate("a", 1_000)], -3_000, 5_000, -1, null],
    ["Down after the video's end does nothing", [candidate("a", 59_000)], 2_000, 30_000, 1, null],
    ["ignored candidates are never targets", [candidate("a", 11_000, { status: "ignored" }), candidate("b", 13_000, { status: "confirmed" })], 0, 10_000, 1, 13_000],
    ["candidates are taken in time order", [candidate("late", 30_000), candidate("early", 20_000)], 0, 10_000, 1, 20_000],
  ])("%s", (_name, candidates, offset, playhead, direction, expected) => {
    const v = video("A", { timeOffsetMs: offset });
    expect(candidateJumpTarget(marks([], candidates), v, playhead, direction)).toBe(expected);
  });

  it("does nothing without marks", () => {
    expect(candidateJumpTarget(null, video("A"), 0, 1)).toBeNull();
  });
});
