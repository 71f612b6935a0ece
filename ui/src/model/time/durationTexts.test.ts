import { describe, expect, it } from "vitest";
import { formatClock, formatDurationText, formatFfmpegTime } from "./durationTexts";

describe("formatFfmpegTime", () => {
  it.each([
    [83_456.6, "00:01:23.457"],
    [0.5, "00:00:00.001"],
    [0.4, "00:00:00.000"],
    [-20, "00:00:00.000"],
    [90_000_000, "25:00:00.000"],
    [360_000_000, "100:00:00.000"],
    [3_599_999, "00:59:59.999"],
  ])("%d ms -> %s", (ms, text) => expect(formatFfmpegTime(ms)).toBe(text));
});

describe("formatClock", () => {
  it.each([
    [83_456, "01:23.4"],
    [7_265_000, "121:05.0"],
    [0, "00:00.0"],
    [59_999.9, "00:59.9"],
    [-1_500, "-00:01.5"],
  ])("%d ms -> %s", (ms, text) => expect(formatClock(ms)).toBe(text));
});

describe("formatDurationText", () => {
  it.each([
    [0, "0秒"],
    [59_499, "59秒"],
    [59_500, "1分00秒"],
    [3_725_000, "62分05秒"],
  ])("%d ms -> %s", (ms, text) => expect(formatDurationText(ms)).toBe(text));
});
