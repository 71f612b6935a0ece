import type { DotId } from "../../records/marks";
import type { VideoSource } from "../../records/video";
import { dotsOf, type MarkSource } from "./markSource";
import { viewVideos, type VideoView } from "./videoView";

/**
 * The ids of the dots every viewed video uses, or null when that is every
 * dot (no video has a filter), which spares a set of all ids per re-plan.
 */
export function commonDotsOfViews(views: readonly VideoView[]): ReadonlySet<DotId> | null {
  if (views.length < 2) return new Set();
  let common: Set<DotId> | null = null; // null: every dot so far
  for (const view of views) {
    if (!view.overlaps) return new Set();
    // A video without filters uses every dot and leaves the intersection as it is.
    if (!view.filtered) continue;
    const next = new Set<DotId>();
    for (const dot of view.dots) {
      if (common === null || common.has(dot.id)) next.add(dot.id);
    }
    if (next.size === 0) return next;
    common = next;
  }
  return common;
}

/**
 * The ids of the dots that every video uses after its filters. Whether the
 * dots fall inside the videos is not considered; with a MarkerData a video
 * that does not overlap the marks uses no dot.
 */
export function commonDotIds(videos: readonly VideoSource[], marks: MarkSource): Set<DotId> {
  const common = commonDotsOfViews(viewVideos(videos, marks));
  return common === null ? new Set(dotsOf(marks).map((d) => d.id)) : new Set(common);
}

export function hasCommonDots(videos: readonly VideoSource[], marks: MarkSource): boolean {
  const common = commonDotsOfViews(viewVideos(videos, marks));
  return common === null ? dotsOf(marks).length > 0 : common.size > 0;
}
