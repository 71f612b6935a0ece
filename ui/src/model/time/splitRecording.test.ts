import { describe, expect, it } from "vitest";
import type { VideoSegment } from "../records/video";
import { fileToGappedTime, gappedToFileTime, splitRangeOverSegments } from "./splitRecording";

// Two files: 0-10 s and 15-20 s on the recording's time line, a 5 s gap between them.
const segments: VideoSegment[] = [
  { path: "/cam/a.mp4", startMs: 0, durationMs: 10_000 },
  { path: "/cam/b.mp4", startMs: 15_000, durationMs: 5_000 },
];

describe("split recording time maps", () => {
  it.each([
    [5_000, 5_000],
    [12_000, 10_000], // inside the gap: start of the next file
    [16_000, 11_000],
    [30_000, 15_000], // past the end: the joined length
  ])("gappedToFileTime(%d) = %d", (ms, out) => expect(gappedToFileTime(segments, ms)).toBe(out));

  it.each([
    [5_000, 5_000],
    [11_000, 16_000],
    [20_000, 20_000], // past the joined length: end of the last file
  ])("fileToGappedTime(%d) = %d", (ms, out) => expect(fileToGappedTime(segments, ms)).toBe(out));

  it("maps unchanged without segments", () => {
    expect(gappedToFileTime(undefined, 1234)).toBe(1234);
    expect(fileToGappedTime([], 1234)).toBe(1234);
  });

  it.each([
    [8_000, 17_000, [["/cam/a.mp4", 8_000, 2_000], ["/cam/b.mp4", 0, 2_000]]],
    [11_000, 14_000, []],
    [5_000, 5_000, []],
  ])("splitRangeOverSegments(%d, %d)", (start, end, pieces) => {
    const got = splitRangeOverSegments({ path: "/cam/a.mp4", segments }, start, end);
    expect(got.map((p) => [p.path, p.inSegStartMs, p.inSegDurationMs])).toEqual(pieces);
  });

  it("gives one piece of the file itself without segments", () => {
    expect(splitRangeOverSegments({ path: "/v.mp4" }, 1_000, 3_500)).toEqual([
      { path: "/v.mp4", inSegStartMs: 1_000, inSegDurationMs: 2_500 },
    ]);
  });
});
