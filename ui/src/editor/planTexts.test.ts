import { describe, expect, it } from "vitest";
import type { OutputMode, PlanWarning } from "../model";
import { dot, marks, video } from "../model/testing/fixtures";
import { clipLengthTexts, offeredModes, previewSummary, warningSections } from "./planTexts";

describe("offeredModes", () => {
  const m = marks([dot("d1", 10_000, "射门"), dot("d2", 20_000, "进球")]);
  it.each<[string, number, ReturnType<typeof video>[], typeof m | null, OutputMode[]]>([
    ["no clip", 0, [video("A")], m, []],
    ["one clip", 1, [video("A")], m, ["clips"]],
    ["several clips of one video", 3, [video("A")], m, ["clips", "merged", "both"]],
    ["two videos sharing a mark", 4, [video("A"), video("B")], m, ["clips", "merged", "both", "multi_angle_merged"]],
    ["two videos whose filters share no mark", 2,
      [video("A", { selectedActions: new Set(["射门"]) }), video("B", { selectedActions: new Set(["进球"]) })], m,
      ["clips", "merged", "both"]],
    // the offer looks at the filters only; the store's fallback handles videos that miss the marks
    ["two videos, one far from the marks", 2, [video("A"), video("B", { timeOffsetMs: -3_600_000 })], m,
      ["clips", "merged", "both", "multi_angle_merged"]],
    ["two videos without marks", 2, [video("A"), video("B")], null, ["clips", "merged", "both"]],
  ])("%s", (_name, clips, videos, marks, expected) => {
    expect(offeredModes(clips, videos, marks)).toEqual(expected);
  });
});

describe("previewSummary", () => {
  it.each<[OutputMode, number | null, string]>([
    ["both", null, "12 个打点 → 7 个片段"],
    ["both", 8, "12 个打点 → 各机位共 7 个片段"],
    ["multi_angle_merged", 8, "12 个打点 → 8 个合集片段（交错）"],
  ])("mode %s, interleaved %j", (mode, interleaved, text) => {
    expect(previewSummary(12, mode, 7, interleaved)).toBe(text);
  });

  it.each([
    [1, ["10秒", null]],
    [2, ["10秒", "→ 5.0s"]],
    [0.25, ["10秒", "→ 40.0s"]],
  ] as const)("a 10 s clip at %sx", (speed, texts) => {
    expect(clipLengthTexts({ startMs: 5_000, endMs: 15_000 }, speed)).toEqual(texts);
  });
});

describe("warningSections", () => {
  const videos = [video("A", { fileName: "主机位.mp4" }), video("B", { fileName: "<b>B</b>.mp4" })];

  it("groups by kind in the fixed order and names removed videos by id", () => {
    const warnings: PlanWarning[] = [
      { kind: "zero_length_segment", videoId: "A", dotId: 7 },
      { kind: "silent_audio_padding", videoId: "gone" },
      { kind: "spec_mismatch", videoId: "B", reasons: ["分辨率 1280×720 ≠ 1920×1080", "缺音轨"] },
      { kind: "dot_out_of_range", videoId: "B", dotId: "x" },
    ];
    expect(warningSections(warnings, videos)).toEqual([
      { kind: "spec_mismatch", title: "规格不一致（将自动重编码）", lines: ["<b>B</b>.mp4: 分辨率 1280×720 ≠ 1920×1080; 缺音轨"] },
      { kind: "silent_audio_padding", title: "音轨缺失（将补静音轨）", lines: ["gone"] },
      { kind: "dot_out_of_range", title: "打点超出视频时长（合集中将跳过对应位置）", lines: ["<b>B</b>.mp4: 1 个打点（id x）"] },
      { kind: "zero_length_segment", title: "零长度片段（已跳过）", lines: ["主机位.mp4 · dot 7"] },
    ]);
  });

  it("lists marks out of range once per video in order of first appearance, five ids then an ellipsis", () => {
    const out = (videoId: string, dotId: number): PlanWarning => ({ kind: "dot_out_of_range", videoId, dotId });
    const warnings = [out("B", 100), ...[1, 2, 3, 4, 5, 6, 7].map((id) => out("A", id))];
    expect(warningSections(warnings, videos)[0].lines).toEqual([
      "<b>B</b>.mp4: 1 个打点（id 100）",
      "主机位.mp4: 7 个打点（id 1,2,3,4,5…）",
    ]);
    expect(warningSections(warnings.slice(0, 6), videos)[0].lines[1]).toBe("主机位.mp4: 5 个打点（id 1,2,3,4,5）");
  });

  it("is empty without warnings", () => {
    expect(warningSections([], videos)).toEqual([]);
  });
});
