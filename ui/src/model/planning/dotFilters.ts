import type { DotRecord } from "../records/marks";
import { endpointKey } from "../records/keys";
import type { VideoSource } from "../records/video";

/** The dots that pass the video's action and device filters, in their order. An empty selection passes nothing. */
export function filterDotsForVideo(
  dots: readonly DotRecord[],
  video: Pick<VideoSource, "selectedActions" | "selectedEndpoints">,
): DotRecord[] {
  const actions = video.selectedActions ?? null;
  const endpoints = video.selectedEndpoints ?? null;
  if (actions === null && endpoints === null) return dots.slice();
  return dots.filter(
    (d) => (actions === null || actions.has(d.action)) && (endpoints === null || endpoints.has(endpointKey(d))),
  );
}

/** Whether the dot falls on the video's time line, both ends included. */
export function isDotInVideo(dot: DotRecord, video: Pick<VideoSource, "timeOffsetMs" | "durationMs">): boolean {
  const p = dot.recordingTimeMs + video.timeOffsetMs;
  return p >= 0 && p <= video.durationMs;
}
