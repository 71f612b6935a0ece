import { afterEach, describe, expect, it } from "vitest";
import { setNativeHost } from "../bridge/native";
import { createEditorStore } from "../model";
import { video } from "../model/testing/fixtures";
import { deferred } from "../testing/deferred";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { createPreviewSources, REMOVED_VIDEO_TEXT } from "./previewSources";

const LINUX = "Mozilla/5.0 (X11; Linux x86_64)";


const flush = () => new Promise((r) => setTimeout(r, 0));

function setup(commands: FakeNativeHost["commands"] = {}, isVideoInProject?: (id: string) => boolean) {
  const host = fakeNativeHost({ allow_media_path: () => null, ...commands });
  host.mediaBase = async () => "http://127.0.0.1:9/m/";
  setNativeHost(host);
  const editor = createEditorStore();
  const sources = createPreviewSources({ editor, userAgent: LINUX, isVideoInProject });
  const proxyOf = (id: string) => editor.getState().proxyByVideo.get(id);
  return { host, editor, sources, proxyOf };
}

afterEach(() => setNativeHost(null));

describe("ensurePreviewSource", () => {
  it("grants a direct file without the proxy queue and shares one request per video and route", async () => {
    const { host, sources } = setup({ ensure_preview_proxy: () => new Promise(() => {}) });
    void sources.ensurePreviewSource(video("M", { path: "/v/m.mkv" }));
    const a = video("A", { path: "/v/a b.mp4" });
    const first = sources.ensurePreviewSource(a);
    expect(sources.ensurePreviewSource(a)).toBe(first);
    expect(await first).toEqual({ src: "http://127.0.0.1:9/m/%2Fv%2Fa%20b.mp4", isProxy: false });
    expect(host.calls.filter(([n]) => n === "allow_media_path")).toEqual([["allow_media_path", { path: "/v/a b.mp4" }]]);
    // Settled: a later request starts anew.
    expect(sources.ensurePreviewSource(a)).not.toBe(first);
  });

  it("runs proxy jobs one at a time, shows a waiting job at 0 and maps progress to its video", async () => {
    const jobs = new Map<string, ReturnType<typeof deferred<string>>>();
    const { host, sources, proxyOf } = setup({
      ensure_preview_proxy: ({ videoPath }) => {
        const d = deferred<string>();
        jobs.set(videoPath as string, d);
        return d.promise;
      },
    });
    const a = sources.ensurePreviewSource(video("A", { path: "/v/a.mkv", durationMs: 4000 }));
    const b = sources.ensurePreviewSource(video("B", { path: "/v/b.webm" }));
    await flush();
    expect([...jobs.keys()]).toEqual(["/v/a.mkv"]);
    expect(host.calls.find(([n]) => n === "ensure_preview_proxy")).toEqual(["ensure_preview_proxy", { videoPath: "/v/a.mkv", durationMs: 4000 }]);
    host.emit("preview-proxy-progress", { video_path: "/v/a.mkv", ratio: 0.25 });
    host.emit("preview-proxy-progress", { video_path: "/v/other.mkv", ratio: 0.9 });
    expect(proxyOf("A")).toEqual({ state: "generating", progress: 0.25 });
    expect(proxyOf("B")).toEqual({ state: "generating", progress: 0 });

    jobs.get("/v/a.mkv")!.reject("proxy 转码失败: 坏文件");
    await expect(a).rejects.toBe("proxy 转码失败: 坏文件");
    expect(proxyOf("A")).toEqual({ state: "failed", message: "proxy 转码失败: 坏文件" });
    // A late event of the settled call changes nothing.
    host.emit("preview-proxy-progress", { video_path: "/v/a.mkv", ratio: 0.5 });
    expect(proxyOf("A")?.state).toBe("failed");

    await flush();
    jobs.get("/v/b.webm")!.resolve("/cache/proxies/bbbb.mp4");
    expect(await b).toEqual({ src: "http://127.0.0.1:9/m/%2Fcache%2Fproxies%2Fbbbb.mp4", isProxy: true });
    expect(proxyOf("B")).toEqual({ state: "ready", path: "/cache/proxies/bbbb.mp4" });
  });

  it("skips the jobs of removed videos, also between the pieces of a split recording, so the next job starts", async () => {
    const jobs = new Map<string, ReturnType<typeof deferred<string>>>();
    const present = new Set(["A", "B", "S", "C"]);
    const { sources } = setup(
      {
        ensure_preview_proxy: ({ videoPath }) => {
          const d = deferred<string>();
          jobs.set(videoPath as string, d);
          return d.promise;
        },
      },
      (id) => present.has(id),
    );
    const [a, b, s, c] = [video("A", { path: "/v/a.mkv" }), video("B", { path: "/v/b.mkv" }), split, video("C", { path: "/v/c.mkv" })]
      .map((v) => sources.ensurePreviewSource(v));
    await flush();
    present.delete("B");
    jobs.get("/v/a.mkv")!.resolve("/cache/a.mp4");
    await a;
    await flush();
    expect([...jobs.keys()]).toEqual(["/v/a.mkv", "/cam/1.mp4"]);
    await expect(b).rejects.toBe(REMOVED_VIDEO_TEXT);

    present.delete("S");
    jobs.get("/cam/1.mp4")!.resolve("/cache/p1.mp4");
    await flush();
    expect([...jobs.keys()]).toEqual(["/v/a.mkv", "/cam/1.mp4", "/v/c.mkv"]);
    await expect(s).rejects.toBe(REMOVED_VIDEO_TEXT);
    jobs.get("/v/c.mkv")!.resolve("/cache/c.mp4");
    expect((await c).isProxy).toBe(true);
  });

  const split = video("S", {
    path: "/cam/1.mp4",
    segments: [
      { path: "/cam/1.mp4", startMs: 0, durationMs: 1000 },
      { path: "/cam/2.mp4", startMs: 3000, durationMs: 1000 },
    ],
  });
  const joined = "/cache/proxies/virtual_p1_p2.mp4";
  const proxies = { ensure_preview_proxy: ({ videoPath }: Record<string, unknown>) => (videoPath === "/cam/1.mp4" ? "/cache/proxies/p1.mp4" : "/cache/proxies/p2.mp4") };

  it.each([
    ["no joined file yet", false, null, ["ffmpeg_merge"]],
    ["a joined file of the right length", true, 2040, []],
    ["a joined file cut short", true, 700, ["delete_file", "ffmpeg_merge"]],
    ["an unreadable joined file", true, "moov atom not found", ["delete_file", "ffmpeg_merge"]],
  ])("joins the piece proxies of a split recording: %s", async (_name, exists, probed, writes) => {
    const { host, sources, proxyOf } = setup({
      ...proxies,
      path_exists: () => exists,
      ffmpeg_probe: () => {
        if (typeof probed === "string") throw probed;
        return { durationMs: probed };
      },
      delete_file: () => null,
      ffmpeg_merge: ({ outputPath }) => outputPath,
    });
    const result = await sources.ensurePreviewSource(split);
    expect(result.isProxy).toBe(true);
    expect(proxyOf("S")).toEqual({ state: "ready", path: joined });
    const calls = host.calls.filter(([n]) => n === "delete_file" || n === "ffmpeg_merge");
    expect(calls.map(([n]) => n)).toEqual(writes);
    if (writes.includes("ffmpeg_merge")) {
      expect(calls.at(-1)![1]).toEqual({ clipPaths: ["/cache/proxies/p1.mp4", "/cache/proxies/p2.mp4"], outputPath: joined });
    }
    if (writes.includes("delete_file")) expect(calls[0][1]).toEqual({ filePath: joined });
  });

  it("reports a split recording's progress over its pieces", async () => {
    const second = deferred<string>();
    const { host, sources, proxyOf } = setup({
      ensure_preview_proxy: ({ videoPath }) => (videoPath === "/cam/1.mp4" ? "/cache/proxies/p1.mp4" : second.promise),
    });
    void sources.ensurePreviewSource(split);
    await flush();
    host.emit("preview-proxy-progress", { video_path: "/cam/2.mp4", ratio: 0.5 });
    expect(proxyOf("S")).toEqual({ state: "generating", progress: 0.75 });
    expect(host.calls.filter(([n]) => n === "ensure_preview_proxy").map(([, a]) => a)).toEqual([
      { videoPath: "/cam/1.mp4", durationMs: 1000 },
      { videoPath: "/cam/2.mp4", durationMs: 1000 },
    ]);
  });
});
