// Segments far from the marks are dropped before anything is probed.
import { parseTimeText, type MarkerData } from "../../model";
import type { CameraFile, CameraGroup } from "./cameraGroups";

export const DEFAULT_WINDOW_MARGIN_MS = 30 * 60_000;

/** The dots' absolute times; dots whose text does not convert are left out. */
export function dotTimesMs(markerData: MarkerData | null | undefined): number[] {
  const times: number[] = [];
  for (const dot of markerData?.dotRecords ?? []) {
    const t = parseTimeText(dot.timestamp);
    if (t !== null) times.push(t);
  }
  return times;
}

/**
 * The group's files that may hold a mark: a file counts as running until the
 * next file begins. Every file stays when the marks or a file's time are unknown.
 */
export function filterSegmentsByMarkerWindow(
  group: CameraGroup,
  markerData: MarkerData | null | undefined,
  marginMs: number = DEFAULT_WINDOW_MARGIN_MS,
): CameraFile[] {
  const files = group.segments;
  if (files.some((f) => f.startTimeMs === null)) return files.slice();
  const times = dotTimesMs(markerData);
  if (times.length === 0) return files.slice();
  const windowStart = Math.min(...times) - marginMs;
  const windowEnd = Math.max(...times) + marginMs;
  return files.filter((file, i) => {
    const next = files[i + 1];
    return file.startTimeMs! <= windowEnd && (next === undefined || next.startTimeMs! >= windowStart);
  });
}
