import { describe, expect, it } from "vitest";
import { video } from "../model/testing/fixtures";
import { extraBadges, fpsLabel, offsetBadge, readLeadSeconds, readOffsetMs, selectedCountText, formatBadge } from "./videoCardTexts";

describe("fpsLabel", () => {
  it.each([
    [25, 1, 0, 0, "25fps"],
    [30000, 1001, 0, 0, "29.97fps"],
    [0, 1, 25, 1, "25fps"],
    [0, 1, 30000, 1001, "29.97fps"],
    // numerator and denominator come from the same rate
    [0, 1001, 50, 1, "50fps"],
    [24, 0, 0, 0, "24fps"],
    [60, -1, 0, 0, "60fps"],
    [50, 2, 0, 0, "25.00fps"],
  ])("average %i/%i, base %i/%i -> %s", (avgFpsNum, avgFpsDen, rFpsNum, rFpsDen, label) => {
    expect(fpsLabel({ avgFpsNum, avgFpsDen, rFpsNum, rFpsDen })).toBe(label);
  });
});

describe("card badges", () => {
  const v = video("A", { width: 1920, height: 1080, avgFpsNum: 25, avgFpsDen: 1 });

  it.each([
    [true, [], { text: "基准 · 1920×1080·25fps·h264", tooltip: "基准规格（合集统一目标）", tone: "baseline" }],
    [false, ["分辨率 1280×720 ≠ 1920×1080", "缺音轨"], { text: "⚠ 1920×1080·25fps·h264", tooltip: "规格不一致：分辨率 1280×720 ≠ 1920×1080; 缺音轨", tone: "mismatch" }],
    [false, [], { text: "1920×1080·25fps·h264", tooltip: "与基准一致", tone: "plain" }],
  ])("format badge, baseline %s, reasons %j", (baseline, reasons, badge) => {
    expect(formatBadge(v, baseline, reasons)).toEqual(badge);
  });

  it.each([
    [0, "auto", null],
    [40, "auto", { text: "+0.0s", tooltip: "由 mp4 creation_time 自动算出的偏移" }],
    [-2360, "manual", { text: "-2.4s", tooltip: "用户手动设置的偏移" }],
    [12_500, "manual", { text: "+12.5s", tooltip: "用户手动设置的偏移" }],
  ] as const)("offset %i ms (%s)", (timeOffsetMs, timeOffsetMode, badge) => {
    expect(offsetBadge({ timeOffsetMs, timeOffsetMode })).toEqual(badge);
  });

  it("adds rotation, speed, offset and missing capture time in that order, each only under its condition", () => {
    expect(extraBadges(video("A", { creationTimeMs: 1 })).map((b) => b.text)).toEqual([]);
    const all = extraBadges(video("A", { rotation: 90, playbackSpeed: 0.5, timeOffsetMs: 1000, creationTimeMs: null }));
    expect(all.map((b) => b.text)).toEqual(["rotation 90°", "0.5x", "+1.0s", "无 creation_time"]);
    expect(all[3].tooltip).toBe("该视频缺 mp4 creation_time 字段，无法自动对齐；请手动调整偏移");
    expect(extraBadges(video("A", { creationTimeMs: undefined })).map((b) => b.kind)).toEqual(["no-creation-time"]);
  });

  it.each([
    [null, 2, "已选 2/2"],
    [new Set(["射门"]), 3, "已选 1/3"],
    [new Set<string>(), 3, "已选 0/3"],
  ])("filter row count %j of %i", (selected, available, text) => {
    expect(selectedCountText(selected, available)).toBe(text);
  });
});

describe("number field readings", () => {
  it.each([
    ["", { kind: "empty" }],
    ["12", { kind: "value", value: 12 }],
    ["1.", { kind: "value", value: 1 }],
    ["1.5", { kind: "value", value: 1.5 }],
    ["0", { kind: "value", value: 0 }],
    ["60", { kind: "value", value: 60 }],
    ["75", { kind: "out-of-range" }],
    ["-1", { kind: "out-of-range" }],
    ["-", { kind: "not-a-number" }],
    ["abc", { kind: "not-a-number" }],
  ])("lead-in %j", (text, reading) => {
    expect(readLeadSeconds(text)).toEqual(reading);
  });

  it.each([
    ["-", { kind: "empty" }],
    ["+", { kind: "empty" }],
    ["", { kind: "empty" }],
    ["-2.36", { kind: "value", value: -2360 }],
    ["0.0004", { kind: "value", value: 0 }],
    ["-60", { kind: "value", value: -60_000 }],
    ["60.01", { kind: "out-of-range" }],
    ["1e", { kind: "not-a-number" }],
  ])("offset %j", (text, reading) => {
    expect(readOffsetMs(text)).toEqual(reading);
  });
});
