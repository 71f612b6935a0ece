import type { DotId } from "../../records/marks";
import type { VideoSource } from "../../records/video";
import { alignVideo } from "../../alignment/analyzeTimeOffset";
import { filterDotsForVideo } from "../dotFilters";
import { dotsOf, markerDataOf, type MarkSource } from "./markSource";

/**
 * The ids of the dots that every video uses after its filters. Whether the
 * dots fall inside the videos is not considered; with a MarkerData a video
 * that does not overlap the marks uses no dot.
 */
export function commonDotIds(videos: readonly VideoSource[], marks: MarkSource): Set<DotId> {
  if (videos.length < 2) return new Set();
  const dots = dotsOf(marks);
  const data = markerDataOf(marks);
  let common: Set<DotId> | null = null; // null: every dot so far
  for (const video of videos) {
    if (data && alignVideo(video, data).status === "no_overlap") return new Set();
    // A video without filters uses every dot and leaves the intersection as it is.
    if (video.selectedActions == null && video.selectedEndpoints == null) continue;
    const next = new Set<DotId>();
    for (const dot of filterDotsForVideo(dots, video)) {
      if (common === null || common.has(dot.id)) next.add(dot.id);
    }
    if (next.size === 0) return next;
    common = next;
  }
  return common ?? new Set(dots.map((d) => d.id));
}

export function hasCommonDots(videos: readonly VideoSource[], marks: MarkSource): boolean {
  return commonDotIds(videos, marks).size > 0;
}
