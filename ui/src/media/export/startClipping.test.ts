import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createPageStores, type PageStores } from "../../kit/stores";
import { setNativeHost } from "../../bridge/native";
import type { ClipSegment, MultiAnglePlan, OutputMode, VideoSource } from "../../model";
import { video } from "../../model/testing/fixtures";
import { fakeMediaHost, type FakeMediaHost } from "../../testing/fakeMediaHost";
import { startClipping } from "./startClipping";
import { clip } from "./testClips";

let host: FakeMediaHost;
let stores: PageStores;
const clock = () => new Date(2024, 4, 1, 9, 7, 3);

beforeEach(() => {
  host = fakeMediaHost();
  host.dirs.add("/g");
  setNativeHost(host);
  stores = createPageStores();
  stores.exportJob.getState().setFfmpegVersion("ffmpeg version 6");
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  setNativeHost(null);
  vi.restoreAllMocks();
});

const a = video("a", { path: "/g/主机位.mp4", fileName: "主机位.mp4" });
const b = video("b", { path: "/g/b.mov", fileName: "b.mov" });
const own = {
  a: [clip("a", [1], 1_000, 3_000), clip("a", [2], 5_000, 7_000)],
  b: [clip("b", [1], 1_100, 3_100), clip("b", [2], 5_100, 7_100)],
};
const plan: MultiAnglePlan = {
  target: { width: 1280, height: 720, fpsNum: 25, fpsDen: 1, ensureAudio: true },
  sourceById: new Map([["a", a], ["b", b]]),
  segments: [own.a[0], own.b[0], own.a[1], own.b[1]],
  segmentsByVideo: new Map([["a", own.a], ["b", own.b]]),
  warnings: [],
};

function project(videos: VideoSource[], segments: ClipSegment[], outputMode: OutputMode, multiAnglePlan: MultiAnglePlan | null = null) {
  stores.project.setState({ videos, segments, outputMode, multiAnglePlan, readiness: "ready" });
}
const job = () => stores.exportJob.getState();
const start = () => startClipping(stores, clock);

describe("one video", () => {
  test("a failed clip is counted; its neighbours keep their numbers", async () => {
    project([a], [clip("a", [1], 0, 1000), clip("a", [2], 2000, 3000), clip("a", [3], 4000, 5000)], "clips");
    host.failWhen = (n, x) => (n === "ffmpeg_clip" && String(x.outputPath).includes("/clip_1_") ? "FFmpeg 剪辑失败: x" : undefined);
    await start();
    expect(job()).toMatchObject({ status: "completed", outputDir: "/g/主机位_clips", clipCount: 2, failedCount: 1, mergedPath: null });
    expect([...host.files].map((p) => p.split("/").pop()!.slice(0, 7)).sort()).toEqual(["clip_0_", "clip_2_"]);
  });

  test("every clip failing is an error, not a completed export", async () => {
    project([a], [clip("a", [1], 0, 1000)], "both");
    host.failWhen = (n) => (n === "ffmpeg_clip" ? "FFmpeg 剪辑失败: x" : undefined);
    await start();
    expect(job()).toMatchObject({
      status: "error",
      error: { code: "CLIP_FAILED", message: "剪辑失败: 所有片段剪辑均失败，请检查视频文件和 FFmpeg 安装" },
    });
  });

  test("a failed compilation reaches the result; the trims of the moment are used", async () => {
    project([a], own.a, "merged");
    stores.editor.getState().setSegmentOverride("a:2", { startMs: 5_500, endMs: 6_000 });
    host.failWhen = (n) => (n === "ffmpeg_merge" ? "FFmpeg 合并失败: y" : undefined);
    await start();
    expect(job()).toMatchObject({ status: "completed", clipCount: 2, failedCount: 0, mergedPath: null, mergeError: "FFmpeg 合并失败: y" });
    expect(host.callsOf("ffmpeg_clip_v2").map((x) => [x.startTime, x.duration])).toEqual([
      ["00:00:01.000", "00:00:02.000"],
      ["00:00:05.500", "00:00:00.500"],
    ]);
    expect(host.callsOf("delete_file")).toEqual([]);
  });

  test("nothing starts while an export runs, without FFmpeg, or before the plan is ready", async () => {
    project([a], own.a, "clips");
    stores.project.setState({ readiness: "idle" });
    await start();
    stores.project.setState({ readiness: "ready" });
    job().startProcessing();
    await start();
    expect(host.calls).toEqual([]);
  });
});

describe("several cameras", () => {
  test("no plan: an error without a processing state", async () => {
    project([a, b], own.a, "both");
    const seen: string[] = [];
    stores.exportJob.subscribe((s) => seen.push(s.status));
    await start();
    expect(seen).toEqual(["error"]);
    expect(job().error).toEqual({ code: "CLIP_FAILED", message: "多视角计划未生成，请检查打点与视频是否匹配" });
  });

  test("interleaved: the proposed name, \".mp4\" appended to the choice, the chosen camera once", async () => {
    project([a, b], [...own.a, ...own.b], "multi_angle_merged", plan);
    stores.editor.getState().setAngleOverride("1", "b");
    host.dirs.add("/out");
    host.savePath = "/out/决赛";
    await start();
    expect(host.callsOf("pick_save_path")).toEqual([{ defaultDir: "/g", defaultFileName: "主机位_multiangle_20240501_090703.mp4" }]);
    expect(host.callsOf("ffmpeg_clip_v2").map((x) => x.videoPath)).toEqual(["/g/b.mov", "/g/主机位.mp4", "/g/b.mov"]);
    expect(job()).toMatchObject({ status: "completed", outputDir: "/out", clipCount: 3, failedCount: 0, mergedPath: "/out/决赛.mp4" });
    expect([...host.files]).toEqual(["/out/决赛.mp4"]);
  });

  test("a name completed with \".mp4\" that exists is not overwritten: nothing is cut and the banner says why", async () => {
    project([a, b], [...own.a, ...own.b], "multi_angle_merged", plan);
    host.dirs.add("/out");
    host.files.add("/out/决赛.mp4");
    host.savePath = "/out/决赛";
    await start();
    expect(job()).toMatchObject({
      status: "error",
      error: { code: "CLIP_FAILED", message: "多视角合集失败: 已有同名文件，为免覆盖未导出: /out/决赛.mp4" },
    });
    expect(host.calls.map(([n]) => n)).toEqual(["pick_save_path", "path_exists"]);
    expect([...host.files]).toEqual(["/out/决赛.mp4"]);
  });

  test.each([
    { name: "cancelled", answer: () => null, status: "idle", error: null },
    { name: "failing", answer: () => { throw "面板打开失败"; }, status: "error", error: { code: "CLIP_FAILED", message: "选择输出路径失败: 面板打开失败" } },
  ])("a $name save dialog cuts nothing", async ({ answer, status, error }) => {
    project([a, b], [...own.a, ...own.b], "multi_angle_merged", plan);
    host.commands.pick_save_path = answer;
    await start();
    expect(job()).toMatchObject({ status, error });
    expect(host.calls.map(([n]) => n)).toEqual(["pick_save_path"]);
  });

  test("a failing interleaved export reports its text", async () => {
    project([a, b], [...own.a, ...own.b], "multi_angle_merged", plan);
    host.savePath = "/out/x.mp4";
    host.failWhen = (n) => (n === "ffmpeg_clip_v2" ? "FFmpeg 剪辑失败: z" : undefined);
    await start();
    expect(job().error).toEqual({ code: "CLIP_FAILED", message: "多视角合集失败: FFmpeg 剪辑失败: z" });
  });

  test("per camera: the stamped root folder, own clips with trims, camera choices ignored, failures counted", async () => {
    project([a, b], [...own.a, ...own.b], "both", plan);
    stores.editor.getState().setAngleOverride("1", "b");
    stores.editor.getState().setSegmentOverride("a:2", { startMs: 5_500, endMs: 6_000 });
    host.failWhen = (n, x) => (n === "ffmpeg_clip_v2" && String(x.outputPath).includes("/B_b/0001_") ? "FFmpeg 剪辑失败: q" : undefined);
    await start();
    const root = "/g/主机位_perangle_20240501_090703";
    expect(host.callsOf("ffmpeg_clip_v2").map((x) => [x.outputPath, x.startTime])).toEqual([
      [`${root}/A_主机位/0000_射门.mp4`, "00:00:01.000"],
      [`${root}/A_主机位/0001_射门.mp4`, "00:00:05.500"],
      [`${root}/B_b/0000_射门.mp4`, "00:00:01.100"],
      [`${root}/B_b/0001_射门.mp4`, "00:00:05.100"],
    ]);
    expect(job()).toMatchObject({ status: "completed", outputDir: root, clipCount: 4, failedCount: 1, mergedPath: null });
  });

  test("per camera: every clip failing is an error", async () => {
    project([a, b], [...own.a, ...own.b], "clips", plan);
    host.failWhen = (n) => (n === "ffmpeg_clip_v2" ? "FFmpeg 剪辑失败: q" : undefined);
    await start();
    expect(job().error).toEqual({ code: "CLIP_FAILED", message: "多视角各机位剪辑失败: 所有片段剪辑均失败，请检查视频文件和 FFmpeg 安装" });
  });
});
