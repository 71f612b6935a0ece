import { describe, expect, it } from "vitest";
import type { ClipSegment } from "../../records/plan";
import type { VideoSource } from "../../records/video";
import { BASE_MS, dot, marks, video } from "../../testing/fixtures";
import { commonDotIds, hasCommonDots } from "./commonDots";
import { buildMultiAnglePlan } from "./multiAnglePlan";
import { buildNormalizeTarget, specMismatchReasons } from "./normalizeTarget";

const two = marks([dot("d10", 10_000), dot("d40", 40_000)]);
const listed = (clips: ClipSegment[]) => clips.map((c) => `${c.sourceVideoId}:${c.sourceDotIds.join("+")}`);

describe("buildMultiAnglePlan interleaving", () => {
  it.each<[string, Partial<VideoSource>, Partial<VideoSource>, string[]]>([
    ["one clip per camera and moment", {}, {}, ["A:d10", "B:d10", "A:d40", "B:d40"]],
    ["a merged clip is listed once, at its first dot", { preSeconds: 30 }, {}, ["A:d10+d40", "B:d10", "B:d40"]],
    ["a dot before a camera's start is listed with the others only", {}, { timeOffsetMs: -15_000 }, ["A:d10", "A:d40", "B:d40"]],
  ])("%s", (_name, a, b, expected) => {
    const plan = buildMultiAnglePlan([video("A", a), video("B", b)], two);
    expect(listed(plan.segments)).toEqual(expected);
  });

  it("warns about a dot outside a video and leaves it out of that video's clips", () => {
    const plan = buildMultiAnglePlan([video("A"), video("B", { timeOffsetMs: -15_000 })], two);
    expect(plan.warnings).toEqual([{ kind: "dot_out_of_range", videoId: "B", dotId: "d10" }]);
    expect(listed(plan.segmentsByVideo.get("B")!)).toEqual(["B:d40"]);
    expect(plan.sourceById.get("B")?.timeOffsetMs).toBe(-15_000);
  });

  it("takes the common dots in time order whatever the marks' order", () => {
    const m = marks([dot("late", 40_000), dot("early", 10_000)]);
    expect(listed(buildMultiAnglePlan([video("A"), video("B")], m).segments)).toEqual(["A:early", "B:early", "A:late", "B:late"]);
  });

  it("gives a video that does not overlap the marks no clips and no warnings, and no common dots", () => {
    const m = marks([dot("d10", 10_000)]);
    const inside = video("A", { creationTimeMs: BASE_MS });
    const elsewhere = video("B", { creationTimeMs: BASE_MS + 86_400_000, width: 1280, height: 720 });
    const plan = buildMultiAnglePlan([inside, elsewhere], m);
    expect(plan.segmentsByVideo.get("B")).toEqual([]);
    expect(plan.warnings).toEqual([]);
    expect(plan.segments).toEqual([]);
    expect(hasCommonDots([inside, elsewhere], m)).toBe(false);
    expect([...commonDotIds([inside, elsewhere], m.dotRecords)]).toEqual(["d10"]);
  });

  it("warns about a clip of zero length", () => {
    const plan = buildMultiAnglePlan([video("A", { preSeconds: 0, postSeconds: 0 }), video("B")], two);
    expect(plan.warnings).toEqual([
      { kind: "zero_length_segment", videoId: "A", dotId: "d10" },
      { kind: "zero_length_segment", videoId: "A", dotId: "d40" },
    ]);
    expect(listed(plan.segments)).toEqual(["B:d10", "B:d40"]);
  });
});

describe("commonDotIds", () => {
  it.each<[string, VideoSource[], string[]]>([
    ["one video", [video("A")], []],
    ["filters intersect", [video("A", { selectedActions: new Set(["射门"]) }), video("B")], ["s"]],
    ["no shared action", [video("A", { selectedActions: new Set(["射门"]) }), video("B", { selectedActions: new Set(["进球"]) })], []],
    ["an empty selection", [video("A", { selectedEndpoints: new Set() }), video("B")], []],
  ])("%s", (_name, videos, ids) => {
    expect([...commonDotIds(videos, marks([dot("s", 1_000, "射门"), dot("g", 2_000, "进球")]))]).toEqual(ids);
  });
});

describe("target format and mismatch reasons", () => {
  it("takes the first video's size and rate, the base rate when there is no average", () => {
    const first = video("A", { avgFpsNum: 0, avgFpsDen: 0, rFpsNum: 30000, rFpsDen: 1001, width: 3840, height: 2160 });
    expect(buildNormalizeTarget([first, video("B")])).toEqual({ width: 3840, height: 2160, fpsNum: 30000, fpsDen: 1001, ensureAudio: false });
    expect(buildNormalizeTarget([])).toEqual({ width: 0, height: 0, fpsNum: 0, fpsDen: 1, ensureAudio: false });
  });

  it("pads silent videos when the cameras disagree on sound", () => {
    const silent = video("B", { hasAudio: false, aCodec: null, aSampleRate: null, aChannels: null });
    const plan = buildMultiAnglePlan([video("A"), silent], two);
    expect(plan.target.ensureAudio).toBe(true);
    expect(plan.warnings).toEqual([
      { kind: "spec_mismatch", videoId: "B", reasons: ["缺音轨"] },
      { kind: "silent_audio_padding", videoId: "B" },
    ]);
  });

  const target = { width: 1920, height: 1080, fpsNum: 30000, fpsDen: 1001, ensureAudio: true };
  it.each<[string, Partial<VideoSource>, string[]]>([
    ["a matching video", { rFpsNum: 30, avgFpsNum: 30 }, []],
    ["every picture reason", {
      width: 1280, height: 720, sar: "4:3", rotation: 90, avgFpsNum: 25, vCodec: "hevc", pixFmt: "yuv420p10le", hasAudio: false,
    }, ["分辨率 1280×720 ≠ 1920×1080", "SAR 4:3", "rotation 90", "帧率 25.00fps ≠ 29.97fps", "编码 hevc/yuv420p10le ≠ h264/yuv420p", "缺音轨"]],
    ["every sound reason", { aCodec: "mp3", aSampleRate: 44100, aChannels: 1 }, ["音频编码 mp3", "采样率 44100", "声道 1"]],
    ["unknown sound fields", { aCodec: null, aSampleRate: null, aChannels: null }, ["音频编码 ?", "采样率 ?", "声道 ?"]],
    ["an empty SAR and a rate within half a frame", { sar: "", avgFpsNum: 30_400, avgFpsDen: 1_000 }, []],
    ["a rate rounded half away from zero on the exact fraction", { avgFpsNum: 201, avgFpsDen: 200 }, ["帧率 1.01fps ≠ 29.97fps"]],
  ])("%s", (_name, fields, reasons) => {
    expect(specMismatchReasons(video("V", fields), target)).toEqual(reasons);
  });
});
