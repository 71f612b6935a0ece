import { describe, expect, it } from "vitest";
import { video } from "../model/testing/fixtures";
import { choosePreviewRoute, joinedDurationFits, joinedPreviewPath, nameDigest, proxyJobProgress } from "./previewRoute";

const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const twoPieces = [
  { path: "/cam/a.mp4", startMs: 0, durationMs: 1000 },
  { path: "/cam/b.mp4", startMs: 5000, durationMs: 1000 },
];

describe("choosePreviewRoute", () => {
  it.each([
    ["/v/a.mp4", "h264", "yuv420p", LINUX, undefined, "direct"],
    ["/v/A.MP4", "H264", "yuv420p", LINUX, undefined, "direct"],
    ["/v/a.m4v", "h264", "yuvj420p", LINUX, undefined, "direct"],
    ["/v/a.mov", "h264", "yuv420p10le", LINUX, undefined, "proxy"],
    ["/v/a.mov", "h264", "p010le", LINUX, undefined, "proxy"],
    ["/v/a.mov", "h264", "yuv422p10be", LINUX, undefined, "proxy"],
    ["/v/a.mkv", "h264", "yuv420p", LINUX, undefined, "proxy"],
    ["/v/a.webm", "vp9", "yuv420p", MAC, undefined, "proxy"],
    ["/v/a.avi", "h264", "yuv420p", MAC, undefined, "proxy"],
    ["/v/a.mp4", "vp9", "yuv420p", MAC, undefined, "proxy"],
    ["/v/a.mov", "prores", "yuv422p10le", MAC, undefined, "proxy"],
    ["/v/a.mp4", "hevc", "yuv420p10le", MAC, undefined, "direct"],
    ["/v/a.mp4", "h265", "yuv420p", MAC, undefined, "direct"],
    ["/v/a.mp4", "hevc", "yuv420p", LINUX, undefined, "proxy"],
    // A dot in a folder name counts when the file name has none: the extension is "mp4/raw".
    ["/v/match.mp4/raw", "h264", "yuv420p", LINUX, undefined, "proxy"],
    ["/cam/a.mp4", "h264", "yuv420p", LINUX, [twoPieces[0]], "direct"],
    ["/cam/a.mp4", "h264", "yuv420p", MAC, twoPieces, "proxy"],
  ])("%s %s %s (%#)", (path, vCodec, pixFmt, agent, segments, route) => {
    expect(choosePreviewRoute(video("A", { path, vCodec, pixFmt, segments }), agent)).toBe(route);
  });
});

describe("joinedPreviewPath", () => {
  const proxy = (n: number) => `/cache/proxies/${n.toString(16).padStart(16, "0")}.mp4`;

  it("joins the proxy names beside the first proxy", () => {
    expect(joinedPreviewPath([proxy(1), "C:\\cache\\other\\00000000000000ff.mp4"])).toBe(
      "/cache/proxies/virtual_0000000000000001_00000000000000ff.mp4",
    );
  });

  it("keeps seven 16-digit names whole and names eight from a digest of all of them", () => {
    const seven = [1, 2, 3, 4, 5, 6, 7].map(proxy);
    expect(joinedPreviewPath(seven)).toBe(`/cache/proxies/virtual_${seven.map((p) => p.slice(15, -4)).join("_")}.mp4`);
    const eight = [...seven, proxy(8)];
    const other = [...seven, proxy(9)];
    expect(joinedPreviewPath(eight)).toMatch(/^\/cache\/proxies\/virtual_[0-9a-f]{16}\.mp4$/);
    // Recordings that share their first seven pieces no longer share one joined file.
    expect(joinedPreviewPath(eight)).not.toBe(joinedPreviewPath(other));
    expect(joinedPreviewPath(eight)).toBe(joinedPreviewPath([...eight]));
  });

  it("digests the UTF-8 bytes with 64-bit FNV-1a", () => {
    expect(nameDigest("")).toBe("cbf29ce484222325");
    expect(nameDigest("a")).toBe("af63dc4c8601ec8c");
  });
});

describe("joinedDurationFits", () => {
  it.each([
    [2000, [1000, 1000], true],
    [2900, [1000, 1000], true],
    [3100, [1000, 1000], false],
    [500, [1000, 1000], false],
    [100_000, [50_000, 52_000], true],
    [97_500, [50_000, 52_000], false],
    [Number.NaN, [1000], false],
  ])("%d ms against pieces %j: %s", (probed, pieces, fits) => {
    expect(joinedDurationFits(probed, pieces)).toBe(fits);
  });
});

describe("proxyJobProgress", () => {
  it.each([
    [0, 1, 0.5, 0.5],
    [2, 4, 0.5, 0.625],
    [3, 4, 1, 1],
    [0, 0, 0.3, 0.3],
  ])("piece %d of %d at %d gives %d", (segIndex, segCount, ratio, progress) => {
    expect(proxyJobProgress({ segIndex, segCount }, ratio)).toBeCloseTo(progress, 10);
  });
});
