import { describe, expect, it } from "vitest";
import type { MarkerData } from "../records/marks";
import type { OutputMode } from "../records/plan";
import type { VideoSource } from "../records/video";
import { BASE_MS, candidate, dot, marks, video } from "../testing/fixtures";
import { planProject } from "./planProject";

const m = marks([dot("a", 5_000), dot("b", 30_000, "进球")]);
const anchored = (id: string, fields: Partial<VideoSource> = {}) => video(id, { creationTimeMs: BASE_MS, ...fields });

describe("planProject", () => {
  it.each<[string, VideoSource[], MarkerData | null, OutputMode, OutputMode, number, string]>([
    ["no video", [], m, "both", "both", 0, "idle"],
    ["no marks", [anchored("A")], null, "clips", "clips", 0, "idle"],
    ["candidates without dots", [anchored("A"), anchored("B")], marks([], [candidate("c", 1_000)]), "both", "both", 0, "idle"],
    ["one video", [anchored("A")], m, "both", "both", 2, "ready"],
    ["one video in multi-angle mode", [anchored("A")], m, "multi_angle_merged", "merged", 2, "ready"],
    ["two videos", [anchored("A"), anchored("B")], m, "multi_angle_merged", "multi_angle_merged", 4, "ready"],
    ["two videos without marks keep multi-angle", [anchored("A"), anchored("B")], null, "multi_angle_merged", "multi_angle_merged", 0, "idle"],
    ["two videos sharing no dot", [anchored("A", { selectedActions: new Set(["射门"]) }), anchored("B", { selectedActions: new Set(["进球"]) })],
      m, "multi_angle_merged", "merged", 2, "ready"],
    ["a manual video outside the marks", [anchored("A", { creationTimeMs: BASE_MS + 86_400_000, timeOffsetMode: "manual" })], m, "both", "both", 0, "idle"],
    ["a video whose filter empties it", [anchored("A", { selectedActions: new Set() })], m, "both", "both", 0, "idle"],
  ])("%s", (_name, videos, marksIn, mode, modeOut, clipCount, readiness) => {
    const plan = planProject(videos, marksIn, mode);
    expect([plan.outputMode, plan.segments.length, plan.readiness]).toEqual([modeOut, clipCount, readiness]);
    expect(plan.multiAnglePlan !== null).toBe(videos.length >= 2 && (marksIn?.dotRecords.length ?? 0) > 0);
  });

  it("aligns auto videos before planning", () => {
    const plan = planProject([video("A", { creationTimeMs: BASE_MS - 20_000, durationMs: 120_000 })], m, "both");
    expect(plan.videos[0].timeOffsetMs).toBe(20_000);
    expect(plan.segments.map((c) => [c.startMs, c.dotTimeMs])).toEqual([[15_000, 25_000], [40_000, 50_000]]);
  });
});
