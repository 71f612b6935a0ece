import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { setNativeHost } from "../../bridge/native";
import type { ClipSegment, JobProgress, MultiAnglePlan, OutputMode, VideoSource } from "../../model";
import { video } from "../../model/testing/fixtures";
import { fakeMediaHost, type FakeMediaHost } from "../../testing/fakeMediaHost";
import { angleLetter, applyAngleOverrides } from "./angles";
import { runMultiAngleInterleavedPipeline, runPerAnglePipeline } from "./multiAnglePipelines";
import { clip } from "./testClips";

let host: FakeMediaHost;
let logged: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = fakeMediaHost();
  setNativeHost(host);
  logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  setNativeHost(null);
  vi.restoreAllMocks();
});

const target = { width: 1920, height: 1080, fpsNum: 30, fpsDen: 1, ensureAudio: true };
const cam = (id: string, fields: Partial<VideoSource> = {}) => video(id, { path: `/g/${id}.mov`, fileName: `${id}.mov`, ...fields });

function planOf(cameras: VideoSource[], own: Record<string, ClipSegment[]>, segments: ClipSegment[]): MultiAnglePlan {
  return {
    target,
    sourceById: new Map(cameras.map((c) => [c.id, c])),
    segments,
    segmentsByVideo: new Map(cameras.map((c) => [c.id, own[c.id] ?? []])),
    warnings: [{ kind: "silent_audio_padding", videoId: "c" }],
  };
}

// Three cameras, two events (dots 1 and 2) that all of them see.
const a = cam("a"), b = cam("b", { playbackSpeed: 0.5 }), c = cam("c", { hasAudio: false });
const own = {
  a: [clip("a", [1], 1_000, 3_000, "射门"), clip("a", [2], 5_000, 7_000, "进球")],
  b: [clip("b", [1], 1_100, 3_100, "射门"), clip("b", [2], 5_100, 7_100, "进球")],
  c: [clip("c", [1], 900, 2_900, "射门"), clip("c", [2], 4_900, 6_900, "进球")],
};
const interleaved = [own.a[0], own.b[0], own.c[0], own.a[1], own.b[1], own.c[1]];
const abc = planOf([a, b, c], own, interleaved);

test.each([
  [0, "A"], [25, "Z"], [26, "AA"], [27, "AB"], [51, "AZ"], [52, "BA"], [701, "ZZ"],
])("camera %i has the letter %s", (n, letter) => {
  expect(angleLetter(n)).toBe(letter);
});

describe("interleaved compilation", () => {
  test("parts A B C A B C at each camera's speed, then only the collection remains", async () => {
    host.dirs.add("/out");
    const progress: JobProgress[] = [];
    const result = await runMultiAngleInterleavedPipeline(abc, "/out/合集.mp4", (p) => progress.push(p));

    const cuts = host.callsOf("ffmpeg_clip_v2");
    const temp = (cuts[0].outputPath as string).slice(0, (cuts[0].outputPath as string).lastIndexOf("/"));
    expect(temp).toMatch(/^\/out\/\.tmp_clips_[0-9a-f]{8}$/);
    expect(cuts.map((x) => (x.outputPath as string).slice(temp.length + 1))).toEqual([
      "0000_A_射门.mp4", "0001_B_射门.mp4", "0002_C_射门.mp4", "0003_A_进球.mp4", "0004_B_进球.mp4", "0005_C_进球.mp4",
    ]);
    expect(cuts.map((x) => [x.videoPath, x.playbackSpeed, x.target, x.forceReencode])).toEqual([
      ["/g/a.mov", 1, target, true], ["/g/b.mov", 0.5, target, true], ["/g/c.mov", 1, target, true],
      ["/g/a.mov", 1, target, true], ["/g/b.mov", 0.5, target, true], ["/g/c.mov", 1, target, true],
    ]);
    expect(progress.map((p) => `${p.current}/${p.total} ${p.action}`)).toEqual([
      "1/7 射门 · a.mov（重编码）", "2/7 射门 · b.mov（重编码） · 0.5x", "3/7 射门 · c.mov（重编码）",
      "4/7 进球 · a.mov（重编码）", "5/7 进球 · b.mov（重编码） · 0.5x", "6/7 进球 · c.mov（重编码）", "7/7 合并交错合集",
    ]);
    expect(result).toMatchObject({ outputDir: "/out", collectionPath: "/out/合集.mp4", warnings: abc.warnings });
    expect(result.clipPaths).toHaveLength(6);
    expect([...host.files]).toEqual(["/out/合集.mp4"]);
    expect([...host.dirs]).toEqual(["/out"]);
  });

  test.each([
    { name: "a part fails", fail: (n: string, x: Record<string, unknown>) => (n === "ffmpeg_clip_v2" && String(x.outputPath).includes("0004_") ? "FFmpeg 剪辑失败: p" : undefined), error: "FFmpeg 剪辑失败: p", cuts: 5 },
    { name: "the join fails", fail: (n: string) => (n === "ffmpeg_merge" ? "FFmpeg 合并失败: j" : undefined), error: "FFmpeg 合并失败: j", cuts: 6 },
  ])("$name: the export fails, the temporary folder is gone, no collection", async ({ fail, error, cuts }) => {
    host.failWhen = fail;
    await expect(runMultiAngleInterleavedPipeline(abc, "/out/x.mp4", () => undefined)).rejects.toBe(error);
    expect(host.callsOf("ffmpeg_clip_v2")).toHaveLength(cuts);
    expect([...host.files]).toEqual([]);
    expect([...host.dirs]).toEqual([]);
  });

  test("an empty list and a missing camera fail with their texts", async () => {
    await expect(runMultiAngleInterleavedPipeline(planOf([a], {}, []), "/out/x.mp4", () => undefined)).rejects.toBe(
      "交错合集没有可剪辑的片段（filter 后 dot 交集为空）",
    );
    await expect(runMultiAngleInterleavedPipeline(planOf([a], {}, [clip("gone", [1], 0, 1000)]), "x.mp4", () => undefined)).rejects.toBe(
      "segment 引用的视频已不存在: gone",
    );
    expect(host.callsOf("create_dir")[0].dirPath).toMatch(/^\.\/\.tmp_clips_/);
    expect(host.dirs.size).toBe(0);
  });
});

describe("per camera", () => {
  const root = "/g/a_perangle_20240501_090703";
  // Camera b has one clip, camera d none.
  const d = cam("d");
  const uneven = planOf([a, b, c, d], { a: own.a, b: own.b.slice(0, 1), c: own.c }, interleaved);

  async function perAngle(mode: OutputMode, plan = uneven) {
    const progress: JobProgress[] = [];
    const result = await runPerAnglePipeline(plan, mode, root, (p) => progress.push(p));
    return { result, progress };
  }
  const rel = (paths: Iterable<string>) => [...paths].map((p) => p.slice(root.length + 1)).sort();

  test.each([
    {
      mode: "clips" as const,
      kept: ["A_a/0000_射门.mp4", "A_a/0001_进球.mp4", "B_b/0000_射门.mp4", "C_c/0000_射门.mp4", "C_c/0001_进球.mp4"],
      total: 5,
    },
    {
      mode: "both" as const,
      kept: ["A_a/0000_射门.mp4", "A_a/0001_进球.mp4", "A_a/A_合集.mp4", "B_b/0000_射门.mp4", "C_c/0000_射门.mp4", "C_c/0001_进球.mp4", "C_c/C_合集.mp4"],
      total: 9,
    },
    { mode: "merged" as const, kept: ["A_a/A_合集.mp4", "B_b/0000_射门.mp4", "C_c/C_合集.mp4"], total: 9 },
  ])("mode $mode: folders, names and what stays", async ({ mode, kept, total }) => {
    const { result, progress } = await perAngle(mode);
    expect(rel(result.clipPaths)).toEqual(kept);
    expect(rel(host.files)).toEqual(kept);
    expect(rel([...host.dirs].filter((x) => x !== root))).toEqual(["A_a", "B_b", "C_c"]);
    expect(progress.every((p) => p.total === total)).toBe(true);
    expect(progress.map((p) => p.current)).toEqual(progress.map((_, i) => i + 1));
    expect(result).toMatchObject({ outputDir: root, collectionPath: null, failedCount: 0, mergeError: null });
  });

  test("each camera's clips go at its own speed to the common target; the merge label names the camera", async () => {
    const { progress } = await perAngle("both");
    expect(host.callsOf("ffmpeg_clip_v2").map((x) => [x.videoPath, x.playbackSpeed, x.target])).toEqual([
      ["/g/a.mov", 1, target], ["/g/a.mov", 1, target], ["/g/b.mov", 0.5, target], ["/g/c.mov", 1, target], ["/g/c.mov", 1, target],
    ]);
    expect(progress.map((p) => p.action)).toContain("合并 A 机位合集 · a.mov");
    expect(progress.map((p) => p.action)).toContain("射门 · b.mov（重编码） · 0.5x");
  });

  test("failed clips are counted and left out; a camera whose every clip failed keeps an empty folder", async () => {
    host.failWhen = (n, x) => (n === "ffmpeg_clip_v2" && String(x.videoPath) === "/g/c.mov" ? "FFmpeg 剪辑失败: c" : undefined);
    const { result } = await perAngle("both");
    expect(result.failedCount).toBe(2);
    expect(rel(result.clipPaths)).toEqual(["A_a/0000_射门.mp4", "A_a/0001_进球.mp4", "A_a/A_合集.mp4", "B_b/0000_射门.mp4"]);
    expect(host.dirs.has(`${root}/C_c`)).toBe(true);
    expect(logged).toHaveBeenCalledWith("[C] 片段 2 剪辑失败:", "FFmpeg 剪辑失败: c");
  });

  test("every clip failing fails the export", async () => {
    host.failWhen = (n) => (n === "ffmpeg_clip_v2" ? "FFmpeg 剪辑失败: all" : undefined);
    await expect(perAngle("clips")).rejects.toBe("所有片段剪辑均失败，请检查视频文件和 FFmpeg 安装");
  });

  test("a failed camera compilation keeps that camera's clips and is reported", async () => {
    host.failWhen = (n, x) => (n === "ffmpeg_merge" && String(x.outputPath).endsWith("C_合集.mp4") ? "FFmpeg 合并失败: bad" : undefined);
    const { result } = await perAngle("merged");
    expect(rel(result.clipPaths)).toEqual(["A_a/A_合集.mp4", "B_b/0000_射门.mp4", "C_c/0000_射门.mp4", "C_c/0001_进球.mp4"]);
    expect(rel(host.files)).toEqual(rel(result.clipPaths));
    expect(result.mergeError).toBe("[C] FFmpeg 合并失败: bad");
  });

  test("folder failures end the export; the interleaved mode is refused", async () => {
    host.failWhen = (n, x) => (n === "create_dir" && String(x.dirPath).endsWith("/B_b") ? "创建目录失败: denied" : undefined);
    await expect(perAngle("clips")).rejects.toBe("创建目录失败: denied");
    expect(rel(host.files)).toEqual(["A_a/0000_射门.mp4", "A_a/0001_进球.mp4"]);
    await expect(perAngle("multi_angle_merged")).rejects.toBe("multi_angle_merged 应走 runMultiAngleInterleavedPipeline");
  });

  test("the 27th camera's folder starts with AA", async () => {
    const cams = Array.from({ length: 27 }, (_, i) => cam(`k${i}`));
    const plan = planOf(cams, { k26: [clip("k26", [1], 0, 1000)] }, []);
    const { result } = await perAngle("clips", plan);
    expect(rel(result.clipPaths)).toEqual(["AA_k26/0000_射门.mp4"]);
  });
});

describe("camera choices in the interleaved list", () => {
  // B's own clip of event 1 also holds an earlier dot 0 that A does not see.
  const bOwn = [clip("b", [0, 1], 500, 3_100), clip("b", [2], 5_100, 7_100, "进球")];
  const plan = planOf([a, b, c], { a: own.a, b: bOwn, c: [] }, [own.a[0], own.b[0], own.c[0], own.a[1], own.b[1], own.c[1]]);
  const keys = (clips: ClipSegment[]) => clips.map((x) => `${x.sourceVideoId}${x.sourceDotIds.join("+")}`);

  test.each([
    { name: "none", overrides: [], list: ["a1", "b1", "c1", "a2", "b2", "c2"] },
    { name: "event 1 to B: B's own view once, in the event's first place", overrides: [["1", "b"]], list: ["b0+1", "a2", "b2", "c2"] },
    { name: "event 2 to A: A's clip once", overrides: [["2", "a"]], list: ["a1", "b1", "c1", "a2"] },
    { name: "a camera with no clip sharing a dot changes nothing", overrides: [["1", "c"]], list: ["a1", "b1", "c1", "a2", "b2", "c2"] },
    { name: "an unknown camera changes nothing", overrides: [["2", "zz"]], list: ["a1", "b1", "c1", "a2", "b2", "c2"] },
  ])("$name", ({ overrides, list }) => {
    const cLess = { ...plan, segmentsByVideo: new Map([...plan.segmentsByVideo].map(([k, v]) => [k, k === "c" ? [] : v])) };
    expect(keys(applyAngleOverrides(cLess, new Map(overrides as [string, string][])))).toEqual(list);
  });

  test("one clip of the chosen camera covering two chosen events is shown once", () => {
    const wide = clip("b", [1, 2], 1_000, 7_000);
    const p = planOf([a, b], { a: own.a, b: [wide] }, [own.a[0], own.b[0], own.a[1], own.b[1]]);
    expect(keys(applyAngleOverrides(p, new Map([["1", "b"], ["2", "b"]])))).toEqual(["b1+2"]);
  });
});
