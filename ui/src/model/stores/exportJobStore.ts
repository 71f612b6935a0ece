// The export job and the page-wide error slot.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { AppError, JobProgress } from "../records/view";

export type JobStatus = "idle" | "processing" | "completed" | "error";

export interface ExportJobState {
  status: JobStatus;
  progress: JobProgress | null;
  outputDir: string | null;
  clipCount: number;
  mergedPath: string | null;
  failedCount: number;
  /** Why a compilation that was due is missing, shown with the result; null when none failed. */
  mergeError: string | null;
  error: AppError | null;
  ffmpegVersion: string | null;
  ffmpegReady: boolean;

  setFfmpegVersion(version: string): void;
  startProcessing(): void;
  setProgress(progress: JobProgress | null): void;
  setCompleted(
    outputDir: string | null,
    clipCount: number,
    failedCount: number,
    mergedPath: string | null,
    mergeError?: string | null,
  ): void;
  /** An error raised while an export runs fills the banner; only the export's own "CLIP_FAILED" ends it. */
  setError(error: AppError): void;
  clearError(): void;
  resetJob(): void;
}

export type ExportJobStore = StoreApi<ExportJobState>;

export function createExportJobStore(): ExportJobStore {
  return createStore<ExportJobState>()((set) => ({
    status: "idle",
    progress: null,
    outputDir: null,
    clipCount: 0,
    mergedPath: null,
    failedCount: 0,
    mergeError: null,
    error: null,
    ffmpegVersion: null,
    ffmpegReady: false,

    setFfmpegVersion: (version) => set({ ffmpegVersion: version, ffmpegReady: true }),
    startProcessing: () => set({ status: "processing", progress: null, error: null, mergeError: null }),
    setProgress: (progress) => set({ progress }),
    setCompleted: (outputDir, clipCount, failedCount, mergedPath, mergeError = null) =>
      set({ status: "completed", outputDir, clipCount, failedCount, mergedPath, mergeError, progress: null }),
    setError: (error) =>
      set((s) => ({
        error,
        status: s.status === "processing" && error.code !== "CLIP_FAILED" ? "processing" : "error",
      })),
    clearError: () => set((s) => ({ error: null, status: s.status === "processing" ? "processing" : "idle" })),
    resetJob: () =>
      set({
        status: "idle",
        progress: null,
        outputDir: null,
        mergedPath: null,
        error: null,
        clipCount: 0,
        failedCount: 0,
        mergeError: null,
      }),
  }));
}
