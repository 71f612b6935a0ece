import { describe, expect, it } from "vitest";
import { heldBeforeEnd } from "./mediaEnd";

describe("heldBeforeEnd", () => {
  it.each([
    // time, end, frame -> held
    [10_000, 10_000, 40, 9_960],
    [12_000, 10_000, 40, 9_960],
    [9_990, 10_000, 40, 9_960],
    [9_960, 10_000, 40, 9_960],
    [5_000, 10_000, 40, 5_000],
    [0, 10_000, 40, 0],
    // Shorter than a frame: its first frame.
    [20, 30, 40, 0],
    [4_000, Number.NaN, 40, 4_000],
    [4_000, Number.POSITIVE_INFINITY, 40, 4_000],
  ])("%d with the end at %d and frames of %d ms", (ms, end, frame, held) => {
    expect(heldBeforeEnd(ms, end, frame)).toBe(held);
  });
});
