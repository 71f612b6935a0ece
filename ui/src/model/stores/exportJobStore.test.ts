import { describe, expect, it } from "vitest";
import type { ErrorCode } from "../records/view";
import { createExportJobStore, type JobStatus } from "./exportJobStore";

function storeIn(status: JobStatus) {
  const store = createExportJobStore();
  if (status === "processing") store.getState().startProcessing();
  if (status === "completed") store.getState().setCompleted("/out", 3, 0, null);
  if (status === "error") store.getState().setError({ code: "CLIP_FAILED", message: "x" });
  return store;
}

describe("ExportJobStore", () => {
  it.each<[JobStatus, ErrorCode, JobStatus]>([
    ["processing", "MARKER_PARSE_FAILED", "processing"],
    ["processing", "CLOUD_MARKER_FAILED", "processing"],
    ["processing", "CLIP_FAILED", "error"],
    ["idle", "MARKER_PARSE_FAILED", "error"],
    ["completed", "VIDEO_LOAD_FAILED", "error"],
  ])("setError while %s with %s -> %s", (from, code, to) => {
    const store = storeIn(from);
    const error = { code, message: "出错了" };
    store.getState().setError(error);
    expect(store.getState().status).toBe(to);
    expect(store.getState().error).toBe(error);
  });

  it.each<[JobStatus, JobStatus]>([
    ["processing", "processing"],
    ["error", "idle"],
    ["completed", "idle"],
  ])("clearError while %s -> %s", (from, to) => {
    const store = storeIn(from);
    store.getState().clearError();
    expect(store.getState()).toMatchObject({ status: to, error: null });
  });

  it("resetJob keeps the ffmpeg fields", () => {
    const store = storeIn("completed");
    store.getState().setFfmpegVersion("ffmpeg version 7.1");
    store.getState().resetJob();
    expect(store.getState()).toMatchObject({
      status: "idle",
      outputDir: null,
      clipCount: 0,
      failedCount: 0,
      mergedPath: null,
      ffmpegVersion: "ffmpeg version 7.1",
      ffmpegReady: true,
    });
  });

  it("startProcessing clears a shown error and the progress", () => {
    const store = storeIn("error");
    store.getState().setProgress({ current: 1, total: 2, action: "射门" });
    store.getState().startProcessing();
    expect(store.getState()).toMatchObject({ status: "processing", error: null, progress: null });
  });
});
