import { describe, expect, it } from "vitest";
import type { JobStatus, OutputMode, Readiness } from "../model";
import { canStartExport } from "../media/export";
import { progressPercent, resultTexts, startButtonText } from "./exportTexts";

describe("start button text", () => {
  it.each<[boolean, OutputMode, number, number, string]>([
    [false, "both", 1, 5, "请先安装 FFmpeg"],
    [true, "both", 1, 0, "请选择视频和打点文件"],
    [true, "both", 0, 0, "请选择视频和打点文件"],
    [true, "clips", 1, 5, "生成 5 个片段"],
    [true, "merged", 1, 5, "生成合集（5 个片段）"],
    [true, "both", 1, 5, "生成片段+合集（5 个片段）"],
    [true, "multi_angle_merged", 1, 5, "生成片段+合集（5 个片段）"],
    [true, "multi_angle_merged", 2, 9, "生成多视角合集（9 个片段）"],
    [true, "clips", 3, 9, "生成各机位片段"],
    [true, "merged", 2, 9, "生成各机位合集"],
    [true, "both", 2, 9, "生成各机位片段+合集"],
  ])("FFmpeg %s, mode %s, %i videos, %i clips", (ready, mode, videos, clips, label) => {
    expect(startButtonText(ready, mode, videos, clips)).toBe(label);
  });
});

describe("canStartExport", () => {
  const ready = { readiness: "ready" as Readiness, status: "idle" as JobStatus, ffmpegReady: true, videoCount: 1, clipCount: 1 };
  const check = (r: typeof ready) =>
    canStartExport(
      { readiness: r.readiness, videos: Array(r.videoCount).fill({}), segments: Array(r.clipCount).fill({}) },
      { status: r.status, ffmpegReady: r.ffmpegReady },
    );
  it.each([
    [{}, true],
    [{ status: "error" as JobStatus }, true],
    [{ status: "completed" as JobStatus }, true],
    [{ status: "processing" as JobStatus }, false],
    [{ readiness: "idle" as Readiness }, false],
    [{ ffmpegReady: false }, false],
    [{ videoCount: 0 }, false],
    [{ clipCount: 0 }, false],
  ])("%j -> %s", (change, can) => {
    expect(check({ ...ready, ...change })).toBe(can);
  });
});

describe("progress and result texts", () => {
  it.each([
    [3, 7, 43],
    [1, 2, 50],
    [7, 7, 100],
    [0, 0, 0],
  ])("%i of %i is %i %", (current, total, percent) => {
    expect(progressPercent(current, total)).toBe(percent);
  });

  it.each([
    [6, null, 2, ["成功生成 6 个片段", "，2 个失败"]],
    [5, "/out/合集.mp4", 0, ["成功生成 5 个片段 + 高光合集", null]],
    [0, null, 0, ["成功生成 0 个片段", null]],
  ] as const)("%i clips, merged %j, %i failed", (clips, merged, failed, texts) => {
    expect(resultTexts(clips, merged, failed)).toEqual(texts);
  });
});
