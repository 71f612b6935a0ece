import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setNativeHost } from "../../bridge/native";
import { createProjectStore, type MarkerData, type VideoMetadata } from "../../model";
import { fakeNativeHost, type FakeNativeHost } from "../../testing/fakeNativeHost";
import { groupByCamera, type CameraGroup } from "./cameraGroups";
import { importVenueCamera } from "./importVenueCamera";
import { loadCameraOffsetMemory, saveCameraOffsetMemory } from "./offsetMemory";
import { emptyVenueManifest, readVenueManifest, venueManifestFrom } from "./venueManifest";

process.env.TZ = "Asia/Shanghai";

const MIN = 60_000;
const T1530 = Date.UTC(2024, 5, 1, 7, 30); // 15:30 in UTC+8

function metaOf(durationMs: number, creationTimeMs: number | null = null): VideoMetadata {
  return {
    durationMs, width: 1920, height: 1080, rFpsNum: 30, rFpsDen: 1, avgFpsNum: 30, avgFpsDen: 1,
    vCodec: "h264", vProfile: "High", pixFmt: "yuv420p", sar: "1:1", rotation: 0, hasAudio: true,
    aCodec: "aac", aSampleRate: 48000, aChannels: 2, aChannelLayout: "stereo", creationTimeMs,
  };
}

let host: FakeNativeHost;
let probes: Record<string, VideoMetadata>;
beforeEach(() => {
  const memory = new Map<string, string>();
  vi.stubGlobal("localStorage", {
    getItem: (k: string) => memory.get(k) ?? null,
    setItem: (k: string, v: string) => void memory.set(k, String(v)),
  });
  probes = {};
  host = fakeNativeHost({
    ffmpeg_probe: ({ videoPath }) => {
      const m = probes[videoPath as string];
      if (!m) throw `视频探测失败: ${videoPath}`;
      return m;
    },
  });
  setNativeHost(host);
});
afterEach(() => {
  setNativeHost(null);
  vi.unstubAllGlobals();
});

function project() {
  return createProjectStore({ rememberCameraOffset: saveCameraOffsetMemory });
}

function groupOf(files: Array<[string, number, number | null]>, subDir: string | null = null): CameraGroup {
  for (const [name, duration, created] of files) probes[`/v/${name}`] = metaOf(duration, created);
  const [group] = groupByCamera(files.map(([name]) => ({ path: `/v/${name}`, fileName: name, subDir })));
  return group;
}

describe("importVenueCamera", () => {
  it("lays timed segments out by their names plus the venue's clock offset", async () => {
    const p = project();
    const group = groupOf([["A_20240601_160000.mp4", 30 * MIN, null], ["A_20240601_153000.mp4", 25 * MIN, null]]);
    const manifest = venueManifestFrom({ venue_name: "东区", cameras: [{ camera_id: "A", clock_offset_ms: 1500 }] });
    const result = await importVenueCamera(group, { markerData: null, manifest }, p);
    expect(result).toEqual({ cameraId: "A", segmentCount: 2, offsetFromMemory: false, lowConfidenceAnchor: false });
    const [video] = p.getState().videos;
    expect(video).toMatchObject({
      path: "/v/A_20240601_153000.mp4",
      fileName: "A（2 段）",
      creationTimeMs: T1530 + 1500,
      durationMs: 60 * MIN,
      timeOffsetMs: 0,
      timeOffsetMode: "auto",
      provenance: { kind: "venue_package", cameraId: "A", venueName: "东区" },
      segments: [
        { path: "/v/A_20240601_153000.mp4", startMs: 0, durationMs: 25 * MIN },
        { path: "/v/A_20240601_160000.mp4", startMs: 30 * MIN, durationMs: 30 * MIN },
      ],
    });
  });

  it("anchors untimed files of equal length one length apart as ends, with low confidence", async () => {
    const p = project();
    // Listed in the other order than their creation times.
    const group = groupOf([["c_b.mp4", 10 * MIN, T1530 + 10 * MIN], ["c_a.mp4", 10 * MIN, T1530 + 20 * MIN]], "cam");
    const result = await importVenueCamera(group, { markerData: null, manifest: emptyVenueManifest() }, p);
    expect(result.lowConfidenceAnchor).toBe(true);
    const [video] = p.getState().videos;
    expect(video.creationTimeMs).toBe(T1530);
    expect(video.segments?.map((s) => [s.path, s.startMs])).toEqual([["/v/c_b.mp4", 0], ["/v/c_a.mp4", 10 * MIN]]);
  });

  it("lays files end to end without an anchor when nothing places them", async () => {
    const p = project();
    const group = groupOf([["c_a.mp4", 10 * MIN, null], ["c_b.mp4", 5 * MIN, null]]);
    await importVenueCamera(group, { markerData: null, manifest: emptyVenueManifest() }, p);
    const [video] = p.getState().videos;
    expect(video.creationTimeMs).toBeNull();
    expect(video.durationMs).toBe(15 * MIN);
    expect(video.segments?.map((s) => s.startMs)).toEqual([0, 10 * MIN]);
  });

  it.each<[string, () => CameraGroup, MarkerData | null, RegExp]>([
    ["two devices sharing a prefix and a time", () => {
      // One name prefix, one time: two cameras' files that landed in one group.
      const files = groupOf([["cam_20240601_153000_1.mp4", 10 * MIN, null], ["cam_20240601_153000_2.mp4", 10 * MIN, null]]);
      expect(files.cameraId).toBe("cam");
      return files;
    }, null, /^2 个分段的拍摄时间大幅重叠——/],
    ["no segment near the marks", () => groupOf([["A_20240601_153000.mp4", 10 * MIN, null]]), {
      sportType: "", dotRecords: [{ id: 1, action: "a", timestamp: "2024-05-30T10:00:00Z", recordingTimeMs: 0 }],
      candidateHighlights: [], scoreUpdates: [], totalDots: 1,
    }, /^机位 A 没有与打点时间窗重叠的分段$/],
    ["a failed probe", () => ({ cameraId: "Z", segments: [{ path: "/v/missing.mp4", fileName: "missing.mp4", startTimeMs: null }] }),
      null, /^视频探测失败: \/v\/missing.mp4$/],
  ])("rejects for %s and adds nothing", async (_name, makeGroup, markerData, text) => {
    const p = project();
    const failure = await importVenueCamera(makeGroup(), { markerData, manifest: emptyVenueManifest() }, p).then(
      () => null,
      (e: unknown) => (e instanceof Error ? e.message : String(e)),
    );
    expect(failure).toMatch(text);
    expect(p.getState().videos).toEqual([]);
  });

  it("starts a single unanchored file at offset 0, then from the offset calibrated at the same venue", async () => {
    const p = project();
    const group = groupOf([["GOPR0001.MP4", 10 * MIN, null]]);
    const manifest = venueManifestFrom({ venue_name: "东区" });
    const first = await importVenueCamera(group, { markerData: null, manifest }, p);
    expect(first.offsetFromMemory).toBe(false);
    const video = p.getState().videos[0];
    expect(video).toMatchObject({ fileName: "GOPR0001.MP4", creationTimeMs: null, timeOffsetMs: 0, timeOffsetMode: "auto" });
    expect(video.segments).toBeUndefined();

    p.getState().setVideoTimeOffset(video.id, -4200);
    expect(loadCameraOffsetMemory("GOPR0001", "东区")).toBe(-4200);
    expect(loadCameraOffsetMemory("GOPR0001", null)).toBeNull();

    const second = await importVenueCamera(group, { markerData: null, manifest }, p);
    expect(second.offsetFromMemory).toBe(true);
    expect(p.getState().videos[1]).toMatchObject({ timeOffsetMs: -4200, timeOffsetMode: "manual" });
  });

  it("anchors a single file by its creation time plus the clock offset", async () => {
    const p = project();
    const group = groupOf([["GOPR0002.MP4", 10 * MIN, T1530]]);
    const manifest = venueManifestFrom({ cameras: [{ camera_id: "GOPR0002", clock_offset_ms: 1500 }] });
    await importVenueCamera(group, { markerData: null, manifest }, p);
    expect(p.getState().videos[0].creationTimeMs).toBe(T1530 + 1500);
  });
});

describe("offset memory", () => {
  it.each<[string, string | null, number | null]>([
    ["a decimal text", "-1500.5", -1500.5],
    ["a text that is no number", "abc", null],
    ["an empty text", "", null],
    ["Infinity", "Infinity", null],
    ["nothing", null, null],
  ])("reads %s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem("venue_offset:default:A", stored);
    expect(loadCameraOffsetMemory("A")).toBe(expected);
  });

  it("keeps venues apart and shares \"default\" among venues without a name; an empty name stays empty", () => {
    saveCameraOffsetMemory("A", 100, undefined);
    saveCameraOffsetMemory("A", 200, "");
    expect(loadCameraOffsetMemory("A", null)).toBe(100);
    expect(loadCameraOffsetMemory("A", "")).toBe(200);
    expect(localStorage.getItem("venue_offset::A")).toBe("200");
  });
});

describe("readVenueManifest", () => {
  it.each<[string, () => unknown, string | undefined]>([
    ["a good file", () => '{"venue_name":"西区"}', "西区"],
    ["a missing file", () => { throw "文件不存在: /v/venue.json"; }, undefined],
    ["broken JSON", () => "{", undefined],
  ])("reads %s", async (_name, answer, venueName) => {
    host.commands.read_file_text = answer;
    const m = await readVenueManifest("/v/");
    expect(m.venueName).toBe(venueName);
    expect(host.calls[0]).toEqual(["read_file_text", { filePath: "/v/venue.json" }]);
  });
});
