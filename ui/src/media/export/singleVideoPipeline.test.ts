import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { setNativeHost } from "../../bridge/native";
import type { ClipSegment, JobProgress, OutputMode } from "../../model";
import { video } from "../../model/testing/fixtures";
import { fakeMediaHost, type FakeMediaHost } from "../../testing/fakeMediaHost";
import { applySegmentOverrides } from "./applySegmentOverrides";
import { runSingleVideoPipeline } from "./singleVideoPipeline";
import { clip } from "./testClips";

let host: FakeMediaHost;
let logged: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = fakeMediaHost();
  setNativeHost(host);
  logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
});

afterEach(() => {
  setNativeHost(null);
  vi.restoreAllMocks();
});

const plain = video("v", { path: "/m/game.mp4", fileName: "game.mp4" });
// Two files with a 10 s gap: 0-60 s and 70-130 s of the video's time line.
const split = video("s", {
  path: "/m/cam/a.mp4",
  segments: [
    { path: "/m/cam/a.mp4", startMs: 0, durationMs: 60_000 },
    { path: "/m/cam/b.mp4", startMs: 70_000, durationMs: 60_000 },
  ],
});

const three = [clip("v", [1], 1_000, 5_000, "射门"), clip("v", [2], 10_000, 14_500, "进球"), clip("v", [3], 20_000, 22_000, "犯规")];
const trimmed = (clips: ClipSegment[]) => applySegmentOverrides(clips, new Map([["v:2", { startMs: 10_500, endMs: 13_000 }]]));

async function run(clips: ClipSegment[], mode: OutputMode, speed = 1, source = plain) {
  const progress: JobProgress[] = [];
  const result = await runSingleVideoPipeline(source, clips, mode, (p) => progress.push(p), speed);
  const cuts = host.calls.filter(([n]) => n.startsWith("ffmpeg_clip")).map(([n]) => n);
  return { result, progress, cuts, labels: progress.map((p) => p.action) };
}

describe("copy or re-encode, and the progress label", () => {
  test.each([
    {
      name: "speed 1, clips, no trim: stream copy, action alone",
      clips: three, mode: "clips" as const, speed: 1,
      cuts: ["ffmpeg_clip", "ffmpeg_clip", "ffmpeg_clip"], labels: ["射门", "进球", "犯规"],
    },
    {
      name: "both with one trim: every clip frame-exact",
      clips: trimmed(three), mode: "both" as const, speed: 1,
      cuts: ["ffmpeg_clip_v2", "ffmpeg_clip_v2", "ffmpeg_clip_v2"],
      labels: ["射门（帧精确）", "进球（帧精确）", "犯规（帧精确）", "合并高光合集"],
    },
    {
      name: "clips with one trim: only the trimmed clip re-encoded",
      clips: trimmed(three), mode: "clips" as const, speed: 1,
      cuts: ["ffmpeg_clip", "ffmpeg_clip_v2", "ffmpeg_clip"], labels: ["射门", "进球（帧精确）", "犯规"],
    },
    {
      name: "speed 2: every clip re-encoded with the speed in the label",
      clips: three, mode: "clips" as const, speed: 2,
      cuts: ["ffmpeg_clip_v2", "ffmpeg_clip_v2", "ffmpeg_clip_v2"],
      labels: ["射门 · 2x（重编码）", "进球 · 2x（重编码）", "犯规 · 2x（重编码）"],
    },
    {
      name: "speed within a millionth of 1 counts as 1",
      clips: three.slice(0, 1), mode: "clips" as const, speed: 1.0000005,
      cuts: ["ffmpeg_clip"], labels: ["射门"],
    },
  ])("$name", async ({ clips, mode, speed, cuts, labels }) => {
    const out = await run(clips, mode, speed);
    expect(out.cuts).toEqual(cuts);
    expect(out.labels).toEqual(labels);
  });

  test("a re-encode passes the planned span, the speed and no target", async () => {
    await run([clip("v", [1], 61_000.4, 3_723_004.6)], "clips", 0.5);
    expect(host.callsOf("ffmpeg_clip_v2")).toEqual([
      {
        videoPath: "/m/game.mp4",
        outputPath: "/m/game_clips/clip_0_1700000000000_射门.mp4",
        startTime: "00:01:01.000",
        duration: "01:01:02.004",
        playbackSpeed: 0.5,
        forceReencode: true,
      },
    ]);
  });

  test("a clip across two files in mode clips: two re-encoded pieces joined, label unchanged", async () => {
    const out = await run([clip("s", [1], 55_000, 75_000)], "clips", 1, split);
    expect(out.labels).toEqual(["射门"]);
    const pieces = host.callsOf("ffmpeg_clip_v2");
    expect(pieces.map((a) => [a.videoPath, a.startTime, a.duration])).toEqual([
      ["/m/cam/a.mp4", "00:00:55.000", "00:00:05.000"],
      ["/m/cam/b.mp4", "00:00:00.000", "00:00:05.000"],
    ]);
    const folder = (pieces[0].outputPath as string).replace(/\/part_00\.mp4$/, "");
    expect(folder).toMatch(/^\/m\/cam\/a_clips\/\.tmp_cross_[0-9a-f]{8}$/);
    expect(pieces[1].outputPath).toBe(`${folder}/part_01.mp4`);
    expect(host.callsOf("ffmpeg_merge")[0]).toEqual({ clipPaths: [`${folder}/part_00.mp4`, `${folder}/part_01.mp4`], outputPath: out.result.clipPaths[0] });
    expect([...host.dirs]).toEqual(["/m/cam/a_clips"]);
  });

  test("a clip across two files makes every clip frame-exact when a compilation is due", async () => {
    const out = await run([clip("s", [1], 1_000, 3_000), clip("s", [2], 55_000, 75_000)], "both", 1, split);
    expect(out.labels).toEqual(["射门（帧精确）", "射门（帧精确）", "合并高光合集"]);
  });
});

describe("failures, compilation and deletion", () => {
  test("a clip in a gap and a failing clip are logged and skipped; numbers keep their gaps", async () => {
    host.failWhen = (name, args) => (name === "ffmpeg_clip" && String(args.outputPath).includes("clip_2_") ? "FFmpeg 剪辑失败: boom" : undefined);
    const clips = [clip("s", [1], 1_000, 3_000), clip("s", [2], 61_000, 69_000), clip("s", [3], 80_000, 82_000), clip("s", [4], 90_000, 92_000)];
    const { result } = await run(clips, "clips", 1, split);
    expect(result.clipPaths.map((p) => p.split("/").pop()!.split("_")[1])).toEqual(["0", "3"]);
    expect(logged).toHaveBeenCalledWith("片段 2 剪辑失败:", "片段区间落在分段空隙内，无可用画面");
    expect(logged).toHaveBeenCalledWith("片段 3 剪辑失败:", "FFmpeg 剪辑失败: boom");
  });

  test.each([
    { name: "merged, one clip: no compilation, the clip stays", mode: "merged" as const, clips: three.slice(0, 1), mergeFails: false, merged: false, clipsStay: true },
    { name: "merged, joined: the clips are deleted", mode: "merged" as const, clips: three, mergeFails: false, merged: true, clipsStay: false },
    { name: "merged, join failed: the clips stay", mode: "merged" as const, clips: three, mergeFails: true, merged: false, clipsStay: true },
    { name: "both, joined: clips and compilation", mode: "both" as const, clips: three, mergeFails: false, merged: true, clipsStay: true },
    { name: "both, join failed: the clips stay", mode: "both" as const, clips: three, mergeFails: true, merged: false, clipsStay: true },
    { name: "clips: never joined", mode: "clips" as const, clips: three, mergeFails: false, merged: false, clipsStay: true },
  ])("$name", async ({ mode, clips, mergeFails, merged, clipsStay }) => {
    if (mergeFails) host.failWhen = (name) => (name === "ffmpeg_merge" ? "FFmpeg 合并失败: bad" : undefined);
    const { result } = await run(clips, mode);
    expect(result.clipPaths).toHaveLength(clips.length);
    expect(result.clipPaths.every((p) => host.files.has(p))).toBe(clipsStay);
    expect(result.mergedPath).toBe(merged ? "/m/game_clips/highlight_merged_1700000000000.mp4" : null);
    if (merged) expect(host.files.has(result.mergedPath!)).toBe(true);
    expect(result.mergeError).toBe(mergeFails ? "FFmpeg 合并失败: bad" : null);
    if (mergeFails) expect(logged).toHaveBeenCalledWith("合并失败:", "FFmpeg 合并失败: bad");
  });

  test("every clip failing fails the export and keeps the folder", async () => {
    host.failWhen = (name) => (name === "ffmpeg_clip" ? "FFmpeg 剪辑失败: x" : undefined);
    await expect(run(three, "both")).rejects.toBe("所有片段剪辑均失败，请检查视频文件和 FFmpeg 安装");
    expect(host.dirs.has("/m/game_clips")).toBe(true);
    expect(host.callsOf("ffmpeg_merge")).toEqual([]);
  });

  test("no clips and an uncreatable folder fail before anything is cut", async () => {
    await expect(run([], "both")).rejects.toBe("没有可剪辑的片段");
    host.failWhen = (name) => (name === "create_output_dir" ? "创建目录失败: Permission denied" : undefined);
    await expect(run(three, "both")).rejects.toBe("创建目录失败: Permission denied");
    expect(host.files.size).toBe(0);
  });

  test.each([
    { name: "a piece fails", fail: (n: string, a: Record<string, unknown>) => (n === "ffmpeg_clip_v2" && String(a.outputPath).endsWith("part_01.mp4") ? "FFmpeg 剪辑失败: p" : undefined) },
    { name: "the join fails", fail: (n: string) => (n === "ffmpeg_merge" ? "FFmpeg 合并失败: j" : undefined) },
    { name: "nothing fails", fail: () => undefined },
  ])("the piece folder of a cross-file clip is removed when $name", async ({ fail }) => {
    host.failWhen = fail;
    await run([clip("s", [1], 55_000, 75_000), clip("s", [2], 1_000, 2_000)], "clips", 1, split);
    expect([...host.dirs]).toEqual(["/m/cam/a_clips"]);
    expect([...host.files].filter((p) => p.includes(".tmp_cross_"))).toEqual([]);
    expect(host.callsOf("delete_path")).toEqual([{ path: expect.stringContaining("/.tmp_cross_"), recursive: true }]);
  });
});
