// Placing a camera's segments in time when their names carry no time: a
// file's creation time may mark either its start or its end.
import type { MarkerData } from "../../model";
import { dotTimesMs } from "./markerWindow";

export interface AnchorSegment {
  path: string;
  durationMs: number;
  creationTimeMs: number | null;
}

export type AnchorConfidence = "chain" | "marker_window" | "assumed_end";

export interface AnchorDecision {
  startTimesMs: number[];
  confidence: AnchorConfidence;
}

/** Cameras leave short pauses between segments; a longer gap or a deeper overlap breaks the chain. */
export const CHAIN_MIN_GAP_MS = -2_000;
export const CHAIN_MAX_GAP_MS = 60_000;
const WINDOW_SLACK_MS = 60_000;

/** Whether each segment starts close after the end of the one before. */
export function chainPasses(startsMs: readonly number[], durationsMs: readonly number[]): boolean {
  for (let i = 1; i < startsMs.length; i++) {
    const gap = startsMs[i] - (startsMs[i - 1] + durationsMs[i - 1]);
    if (gap < CHAIN_MIN_GAP_MS || gap > CHAIN_MAX_GAP_MS) return false;
  }
  return true;
}

function dotsWithin(times: readonly number[], starts: readonly number[], durations: readonly number[]): number {
  const from = starts[0] - WINDOW_SLACK_MS;
  const last = starts.length - 1;
  const to = starts[last] + durations[last] + WINDOW_SLACK_MS;
  return times.filter((t) => t >= from && t <= to).length;
}

/**
 * The starts of two or more segments (given in creation-time order) under the
 * reading of the creation time that chains them, or null when neither or no
 * creation time is known.
 */
export function decideAnchorSemantics(
  segments: readonly AnchorSegment[],
  markerData: MarkerData | null | undefined,
): AnchorDecision | null {
  if (segments.some((s) => s.creationTimeMs === null || s.creationTimeMs === undefined)) return null;
  const durations = segments.map((s) => s.durationMs);
  const asStart = segments.map((s) => s.creationTimeMs!);
  const asEnd = segments.map((s) => s.creationTimeMs! - s.durationMs);
  const startPasses = chainPasses(asStart, durations);
  const endPasses = chainPasses(asEnd, durations);
  if (startPasses && !endPasses) return { startTimesMs: asStart, confidence: "chain" };
  if (endPasses && !startPasses) return { startTimesMs: asEnd, confidence: "chain" };
  if (!startPasses) return null;
  const times = dotTimesMs(markerData);
  const startDots = dotsWithin(times, asStart, durations);
  const endDots = dotsWithin(times, asEnd, durations);
  if (startDots > endDots) return { startTimesMs: asStart, confidence: "marker_window" };
  if (endDots > startDots) return { startTimesMs: asEnd, confidence: "marker_window" };
  return { startTimesMs: asEnd, confidence: "assumed_end" };
}

/** Overlaps up to this much are a camera's own hand-over between segments. */
const OVERLAP_TOLERANCE_MS = 2_000;

/** Whether some interval begins well before the end of the one just before it (by start). */
export function hasLargeOverlap(intervals: ReadonlyArray<{ startMs: number; durationMs: number }>): boolean {
  const sorted = intervals.slice().sort((a, b) => a.startMs - b.startMs);
  for (let i = 1; i < sorted.length; i++) {
    const previousEnd = sorted[i - 1].startMs + sorted[i - 1].durationMs;
    if (sorted[i].startMs < previousEnd - OVERLAP_TOLERANCE_MS) return true;
  }
  return false;
}

export function overlapFailureText(fileCount: number): string {
  return `${fileCount} 个分段的拍摄时间大幅重叠——多半是多台设备的文件共用文件名前缀被归成了同一机位。请把每台设备的分段放进各自子目录（子目录名即机位名）后重新导入`;
}
