import type { MarkerData } from "../records/marks";
import type { VideoSource } from "../records/video";
import { alignVideo } from "./analyzeTimeOffset";

/** The videos with up-to-date offsets, and for each whether it overlaps the marks at all. */
export interface AlignedVideos {
  videos: VideoSource[];
  overlaps: boolean[];
}

/**
 * Aligns every video once: brings the offsets of "auto" videos up to date and
 * tells which videos miss the marks entirely. The overlap depends on the
 * capture time and the duration only, never on the offset, so it holds for
 * the updated videos too. The same list comes back when no offset changed.
 */
export function alignVideos(videos: VideoSource[], marks: MarkerData | null): AlignedVideos {
  if (!marks) return { videos, overlaps: videos.map(() => true) };
  let changed = false;
  const overlaps: boolean[] = [];
  const next = videos.map((video) => {
    const analysis = alignVideo(video, marks);
    overlaps.push(analysis.status !== "no_overlap");
    if (video.timeOffsetMode === "manual") return video;
    const offset = analysis.status === "matched" && analysis.timeOffsetMs !== undefined ? analysis.timeOffsetMs : 0;
    if (offset === video.timeOffsetMs) return video;
    changed = true;
    return { ...video, timeOffsetMs: offset };
  });
  return { videos: changed ? next : videos, overlaps };
}

/**
 * Brings the offsets of "auto" videos up to date with the marks; a video
 * without a match falls back to 0. The same list comes back when nothing changed.
 */
export function applyAutoOffsets(videos: VideoSource[], marks: MarkerData | null): VideoSource[] {
  return alignVideos(videos, marks).videos;
}
