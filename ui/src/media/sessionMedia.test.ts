import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setNativeHost } from "../bridge/native";
import { createExportJobStore, createProjectAndEditor, type VideoMetadata } from "../model";
import { BASE_MS } from "../model/testing/fixtures";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { importSessionMedia, listSessionMedia, type DirEntryInfo } from "./sessionMedia";

const DIR = "/home/u/.local/share/com.kestrova.studio/media/rec-01";
const entry = (name: string, subDir: string | null = null): DirEntryInfo => ({
  path: subDir ? `${DIR}/${subDir}/${name}` : `${DIR}/${name}`,
  file_name: name,
  sub_dir: subDir,
});

const meta: VideoMetadata = {
  durationMs: 4_000, width: 320, height: 240, rFpsNum: 25, rFpsDen: 1, avgFpsNum: 25, avgFpsDen: 1,
  vCodec: "h264", vProfile: "High", pixFmt: "yuv420p", sar: "1:1", rotation: 0, hasAudio: false,
  aCodec: null, aSampleRate: null, aChannels: null, aChannelLayout: null, creationTimeMs: BASE_MS,
};

let host: FakeNativeHost;
beforeEach(() => {
  host = fakeNativeHost({ ffmpeg_probe: () => meta, allow_media_path: () => null });
  setNativeHost(host);
});
afterEach(() => setNativeHost(null));

function stores() {
  return { ...createProjectAndEditor(), exportJob: createExportJobStore() };
}

describe("listSessionMedia", () => {
  it("keeps finished videos directly in the folder, sorted by code units", async () => {
    host.commands.list_dir_files = () => [
      entry("b.mp4.part"),
      entry("camB.MOV"),
      entry("notes.txt"),
      entry("a.mp4", "sub"),
      entry("Z.webm"),
      entry("README"),
      entry("camA.mkv"),
    ];
    expect(await listSessionMedia("rec-01")).toEqual([`${DIR}/Z.webm`, `${DIR}/camA.mkv`, `${DIR}/camB.MOV`]);
    expect(host.calls[0]).toEqual(["list_dir_files", { dirPath: DIR }]);
  });

  it.each([
    ["empty", ""],
    ["missing", undefined],
    ["a parent step", ".."],
    ["a path", "a/b"],
    ["an absolute path", "/etc"],
    ["a dotted name", "rec.01"],
    ["65 characters", "x".repeat(65)],
  ])("lists nothing and touches no disk for %s ids", async (_name, id) => {
    host.commands.list_dir_files = () => [entry("a.mp4")];
    expect(await listSessionMedia(id)).toEqual([]);
    expect(host.calls).toEqual([]);
  });

  it.each([
    ["a failed listing", () => Promise.reject("读取目录失败: No such file or directory (os error 2)")],
    ["a missing command", undefined],
  ])("answers an empty list on %s", async (_name, answer) => {
    if (answer) host.commands.list_dir_files = answer;
    await expect(listSessionMedia("rec-01")).resolves.toEqual([]);
  });
});

describe("importSessionMedia", () => {
  it("grants and adds each video in order; one video takes the session's start time", async () => {
    host.commands.list_dir_files = () => [entry("a.mp4")];
    host.commands.allow_media_path = () => Promise.reject("文件不存在");
    const s = stores();
    expect(await importSessionMedia("rec-01", { videoStartTimeUtcMs: BASE_MS + 9_000 }, s)).toBe(1);
    expect(host.calls.map(([n]) => n)).toEqual(["list_dir_files", "allow_media_path", "ffmpeg_probe"]);
    expect(s.project.getState().videos.map((v) => v.creationTimeMs)).toEqual([BASE_MS + 9_000]);
  });

  it("keeps each file's own time with two videos and goes on after a failed one", async () => {
    host.commands.list_dir_files = () => [entry("b.mp4"), entry("a.mp4")];
    host.commands.ffmpeg_probe = (args) => (String(args.videoPath).endsWith("a.mp4") ? Promise.reject("坏文件") : meta);
    const s = stores();
    expect(await importSessionMedia("rec-01", { videoStartTimeUtcMs: BASE_MS + 9_000 }, s)).toBe(2);
    expect(host.calls.filter(([n]) => n !== "list_dir_files").map(([n, a]) => `${n} ${a.path ?? a.videoPath}`)).toEqual([
      `allow_media_path ${DIR}/a.mp4`, `ffmpeg_probe ${DIR}/a.mp4`, `allow_media_path ${DIR}/b.mp4`, `ffmpeg_probe ${DIR}/b.mp4`,
    ]);
    expect(s.project.getState().videos.map((v) => [v.fileName, v.creationTimeMs])).toEqual([["b.mp4", BASE_MS]]);
    expect(s.exportJob.getState().error).toEqual({ code: "VIDEO_LOAD_FAILED", message: "视频加载失败: 坏文件" });
  });

  it("resolves with 0 for an empty id", async () => {
    const s = stores();
    expect(await importSessionMedia("", {}, s)).toBe(0);
    expect(s.project.getState().videos).toEqual([]);
  });
});
