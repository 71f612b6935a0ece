import { afterEach, describe, expect, it, vi } from "vitest";
import type { VideoSource } from "../records/video";
import { createExportJobStore } from "../stores/exportJobStore";
import { createProjectStore } from "../stores/projectStore";
import { BASE_MS, isoAt, video } from "../testing/fixtures";
import { loadMarkerIntoProject } from "./loadMarkerIntoProject";

const fileText = vi.hoisted(() => ({ answer: (): Promise<unknown> => Promise.resolve(null) }));
vi.mock("../../bridge/native", () => ({ invoke: () => fileText.answer() }));

const legacyAt = (startMs: number) =>
  JSON.stringify({ dot_records: [{ id: "d1", recording_time: 1_000, action: "进球", timestamp: isoAt(startMs + 1_000) }] });

function setup(videos: VideoSource[]) {
  const project = createProjectStore();
  const exportJob = createExportJobStore();
  for (const v of videos) project.getState().addVideo(v);
  return { project, exportJob };
}

const here = (id: string) => video(id, { creationTimeMs: BASE_MS });
const elsewhere = (id: string) => video(id, { creationTimeMs: BASE_MS + 86_400_000 });

describe("loadMarkerIntoProject", () => {
  afterEach(() => {
    fileText.answer = () => Promise.resolve(null);
  });

  it.each([
    ["no videos", []],
    ["one of two videos overlapping", [elsewhere("A"), here("B")]],
    ["a video without capture time", [elsewhere("A"), video("B")]],
  ])("sets the marks with %s", async (_name, videos) => {
    fileText.answer = async () => legacyAt(BASE_MS);
    const stores = setup(videos);
    await loadMarkerIntoProject("/marks/周末联赛.json", stores);
    expect(stores.project.getState()).toMatchObject({ markerPath: "/marks/周末联赛.json", markerFileName: "周末联赛.json" });
    expect(stores.project.getState().markerData?.dotRecords.map((d) => d.id)).toEqual(["d1"]);
    expect(stores.exportJob.getState().error).toBeNull();
  });

  it.each<[string, () => Promise<unknown>, VideoSource[], string, string]>([
    ["both videos outside the marks", async () => legacyAt(BASE_MS), [elsewhere("A"), elsewhere("B")],
      "MARKER_VIDEO_NO_OVERLAP", "该打点文件与当前视频没有时间交集，请更换打点文件或视频。"],
    ["an empty file", async () => " \n", [], "MARKER_PARSE_FAILED", "打点文件解析失败: 文件内容为空"],
    ["a failing command", () => Promise.reject("读取文件失败: No such file or directory (os error 2)"), [],
      "MARKER_PARSE_FAILED", "打点文件解析失败: 读取文件失败: No such file or directory (os error 2)"],
    ["a JSON syntax error", async () => "{\"dot_records\": [", [], "MARKER_PARSE_FAILED", "打点文件解析失败: "],
  ])("refuses %s and keeps the old marks", async (_name, answer, videos, code, message) => {
    const stores = setup(videos);
    stores.project.getState().setMarker("/old.json", "old.json", {
      sportType: "足球", dotRecords: [], candidateHighlights: [], scoreUpdates: [], totalDots: 0,
    });
    const before = stores.project.getState();
    fileText.answer = answer;
    await expect(loadMarkerIntoProject("/marks/new.json", stores)).resolves.toBeUndefined();
    expect(stores.project.getState()).toBe(before);
    const error = stores.exportJob.getState().error;
    expect(error?.code).toBe(code);
    expect(error?.message.startsWith(message)).toBe(true);
    if (message.endsWith(": ")) expect(error!.message.length).toBeGreaterThan(message.length);
  });
});
