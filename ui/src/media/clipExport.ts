// The export's entry point as the start button sees it: whether an export may
// start, and starting one.
import { useStore } from "zustand";
import type { PageStores } from "../app/stores";
import { useStores } from "../app/stores";
import type { JobStatus, Readiness } from "../model";

export interface ExportReadiness {
  readiness: Readiness;
  status: JobStatus;
  ffmpegReady: boolean;
  videoCount: number;
  clipCount: number;
}

/** One export at a time, with FFmpeg found and at least one video and one planned clip. */
export function canStartExport(r: ExportReadiness): boolean {
  return r.readiness === "ready" && r.status !== "processing" && r.ffmpegReady && r.videoCount > 0 && r.clipCount > 0;
}

function readinessOf(stores: PageStores): ExportReadiness {
  const p = stores.project.getState();
  const j = stores.exportJob.getState();
  return { readiness: p.readiness, status: j.status, ffmpegReady: j.ffmpegReady, videoCount: p.videos.length, clipCount: p.segments.length };
}

/** Runs one export; never rejects: the pipelines report into the export job store. */
export async function startClipping(stores: PageStores): Promise<void> {
  if (!canStartExport(readinessOf(stores))) return;
  // HOOK(export pipelines): run the single-video pipeline for one video, the several-camera
  // branch for more; each reports progress, the result or "CLIP_FAILED" into stores.exportJob.
}

export function useClipExport(): { canStart: boolean; startClipping(): void } {
  const stores = useStores();
  const canStart = useStore(stores.project, (p) => p.readiness === "ready" && p.videos.length > 0 && p.segments.length > 0);
  const jobAllows = useStore(stores.exportJob, (j) => j.status !== "processing" && j.ffmpegReady);
  return { canStart: canStart && jobAllows, startClipping: () => void startClipping(stores) };
}
