import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setNativeHost } from "../bridge/native";
import { createExportJobStore, createProjectAndEditor, type MarkerData, type VideoMetadata } from "../model";
import { BASE_MS, candidate, dot, marks } from "../model/testing/fixtures";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { addVideoFile } from "./addVideoFile";

/** 60 s, 25 fps, captured (by the start reading) at `creationTimeMs`. */
function probe(creationTimeMs: number | null): VideoMetadata & { extra: string } {
  return {
    durationMs: 60_000, width: 1280, height: 720, rFpsNum: 25, rFpsDen: 1, avgFpsNum: 25, avgFpsDen: 1,
    vCodec: "h264", vProfile: "High", pixFmt: "yuv420p", sar: "1:1", rotation: 0, hasAudio: false,
    aCodec: null, aSampleRate: null, aChannels: null, aChannelLayout: null, creationTimeMs, extra: "not a field",
  };
}

let host: FakeNativeHost;
beforeEach(() => {
  host = fakeNativeHost({ ffmpeg_probe: () => probe(null) });
  setNativeHost(host);
});
afterEach(() => setNativeHost(null));

function setup(markerData: MarkerData | null = null) {
  const stores = { ...createProjectAndEditor(), exportJob: createExportJobStore() };
  if (markerData) stores.project.getState().setMarker("/m/a.json", "a.json", markerData);
  return stores;
}

// Marks of one recording that began at BASE_MS, with a dot 20 s in.
const recorded = marks([dot("d1", 20_000)]);

describe("addVideoFile", () => {
  it("adds a probed file as a plain video with the project's defaults and makes it active", async () => {
    const stores = setup();
    stores.project.setState({ defaultPreSeconds: 6, defaultPostSeconds: 3 });
    await addVideoFile("/媒体/第一节 A.mp4", {}, stores);
    expect(host.calls).toEqual([["ffmpeg_probe", { videoPath: "/媒体/第一节 A.mp4" }]]);
    const [v] = stores.project.getState().videos;
    expect(v).toMatchObject({
      path: "/媒体/第一节 A.mp4", fileName: "第一节 A.mp4", durationMs: 60_000, avgFpsNum: 25, aCodec: null,
      preSeconds: 6, postSeconds: 3, playbackSpeed: 1, selectedActions: null, selectedEndpoints: null,
      timeOffsetMs: 0, timeOffsetMode: "auto", creationTimeMs: null,
    });
    expect(v).not.toHaveProperty("extra");
    expect(v.provenance ?? null).toBeNull();
    expect(v.segments ?? null).toBeNull();
    expect(stores.editor.getState().activeVideoId).toBe(v.id);
  });

  it("adds the same file twice as two videos and keeps the first one active", async () => {
    const stores = setup();
    await addVideoFile("/v/a.mp4", {}, stores);
    await addVideoFile("/v/a.mp4", {}, stores);
    const [a, b] = stores.project.getState().videos;
    expect(a.id).not.toBe(b.id);
    expect(stores.editor.getState().activeVideoId).toBe(a.id);
  });

  it.each<[string, number | null, number | undefined, number | null]>([
    ["the probe's own time", BASE_MS, undefined, BASE_MS],
    ["the override over the probe's time", BASE_MS, BASE_MS + 5_000, BASE_MS + 5_000],
    ["the override where the probe has none", null, BASE_MS + 5_000, BASE_MS + 5_000],
  ])("takes %s as capture time", async (_name, probed, override, expected) => {
    host.commands.ffmpeg_probe = () => probe(probed);
    const stores = setup();
    await addVideoFile("/v/a.mp4", override === undefined ? {} : { creationTimeMsOverride: override }, stores);
    expect(stores.project.getState().videos[0].creationTimeMs).toBe(expected);
  });

  it.each<[string, MarkerData, number | null, number]>([
    ["matched: the alignment's offset", recorded, BASE_MS + 15_000, -15_000],
    ["missing_video_time: offset 0", recorded, null, 0],
    ["no_events: offset 0", marks([], [candidate("c1", 10_000, { status: "ignored" })]), BASE_MS + 15_000, 0],
  ])("adds with marks loaded, %s", async (_name, markerData, capture, offset) => {
    host.commands.ffmpeg_probe = () => probe(capture);
    const stores = setup(markerData);
    await addVideoFile("/v/a.mp4", {}, stores);
    expect(stores.project.getState().videos).toHaveLength(1);
    expect(stores.project.getState().videos[0]).toMatchObject({ timeOffsetMs: offset, timeOffsetMode: "auto" });
    expect(stores.exportJob.getState().error).toBeNull();
  });

  it.each<[string, () => unknown, MarkerData | null, string, string]>([
    ["a video outside the marks' time", () => probe(BASE_MS + 86_400_000), recorded,
      "VIDEO_MARKER_NO_OVERLAP", "该视频与当前打点文件没有时间交集，请更换视频或打点文件。"],
    ["a rejected probe", () => Promise.reject("视频探测失败: Invalid data found when processing input"), null,
      "VIDEO_LOAD_FAILED", "视频加载失败: 视频探测失败: Invalid data found when processing input"],
  ])("refuses %s and leaves the project alone", async (_name, answer, markerData, code, message) => {
    host.commands.ffmpeg_probe = answer;
    const stores = setup(markerData);
    const before = stores.project.getState();
    await expect(addVideoFile("/v/a.mp4", {}, stores)).resolves.toBeUndefined();
    expect(stores.project.getState()).toBe(before);
    expect(stores.editor.getState().activeVideoId).toBeNull();
    expect(stores.exportJob.getState().error).toEqual({ code, message });
  });

  it("decides the refusal on the marks held when the probe started", async () => {
    let answer!: (m: VideoMetadata) => void;
    host.commands.ffmpeg_probe = () => new Promise((r) => (answer = r));
    const stores = setup();
    const adding = addVideoFile("/v/a.mp4", {}, stores);
    stores.project.getState().setMarker("/m/a.json", "a.json", recorded);
    answer(probe(BASE_MS + 86_400_000));
    await adding;
    expect(stores.project.getState().videos).toHaveLength(1);
    expect(stores.exportJob.getState().error).toBeNull();
  });
});
