import { describe, expect, it } from "vitest";
import type { ClipSegment, SegmentOverride } from "../model";
import { buildTrackLane, laneClipsBetween, overridesOfVideo } from "./trackLane";

const clip = (first: string, startMs: number, endMs: number, video = "A"): ClipSegment => ({
  sourceVideoId: video,
  sourceDotIds: [first],
  actionType: "射门",
  startMs,
  endMs,
  dotTimeMs: endMs - 2_000,
  actionCount: 1,
});

// Ten-second clips a minute apart, one of another video among them, and one long clip early on.
const clips = [
  clip("a", 0, 10_000),
  clip("long", 5_000, 200_000),
  clip("b", 60_000, 70_000),
  clip("x", 60_000, 70_000, "B"),
  clip("c", 120_000, 130_000),
  clip("d", 180_000, 190_000),
  clip("e", 240_000, 250_000),
];
const ids = (found: readonly { clip: ClipSegment }[]) => found.map((c) => c.clip.sourceDotIds[0]);

describe("laneClipsBetween", () => {
  const lane = buildTrackLane(clips, "A", new Map());
  it.each([
    ["a stretch inside one clip", 62_000, 65_000, ["long", "b"]],
    ["a stretch between clips, under the long one", 75_000, 115_000, ["long"]],
    ["edges that touch count", 70_000, 120_000, ["long", "b", "c"]],
    ["past the long clip", 201_000, 239_999, []],
    ["the end", 245_000, 900_000, ["e"]],
    ["everything", -1, 900_000, ["a", "long", "b", "c", "d", "e"]],
  ])("%s", (_name, from, to, expected) => {
    expect(ids(laneClipsBetween(lane, from, to))).toEqual(expected);
  });

  it("places a trimmed clip at its trim, also where the trim reaches beyond the planned range", () => {
    const trims = new Map<string, SegmentOverride>([["A:e", { startMs: 100_000, endMs: 250_000 }]]);
    const trimmed = buildTrackLane(clips, "A", trims);
    const found = laneClipsBetween(trimmed, 140_000, 150_000);
    expect(ids(found)).toEqual(["long", "e"]);
    expect(found[1]).toMatchObject({ startMs: 100_000, endMs: 250_000, trimmed: true });
    expect(found[0].trimmed).toBe(false);
  });

  it("draws in plan order whatever the starts", () => {
    const out = buildTrackLane([clip("late", 50_000, 60_000), clip("early", 40_000, 55_000)], "A", new Map());
    expect(Array.from(out.byStart, (k) => out.clips[k].sourceDotIds[0])).toEqual(["early", "late"]);
    expect(ids(laneClipsBetween(out, 0, 100_000))).toEqual(["late", "early"]);
  });
});

it("takes only the video's own trims", () => {
  const trims = new Map<string, SegmentOverride>([
    ["A:1", { startMs: 0, endMs: 1 }],
    ["AB:1", { startMs: 0, endMs: 2 }],
    ["B:1", { startMs: 0, endMs: 3 }],
  ]);
  expect([...overridesOfVideo(trims, "A").keys()]).toEqual(["A:1"]);
});
