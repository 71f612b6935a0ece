import type { MarkerData } from "../records/marks";
import type { VideoSource } from "../records/video";
import { alignVideo } from "./analyzeTimeOffset";

/**
 * Brings the offsets of "auto" videos up to date with the marks; a video
 * without a match falls back to 0. The same list comes back when nothing changed.
 */
export function applyAutoOffsets(videos: VideoSource[], marks: MarkerData | null): VideoSource[] {
  if (!marks) return videos;
  let changed = false;
  const next = videos.map((video) => {
    if (video.timeOffsetMode === "manual") return video;
    const analysis = alignVideo(video, marks);
    const offset = analysis.status === "matched" && analysis.timeOffsetMs !== undefined ? analysis.timeOffsetMs : 0;
    if (offset === video.timeOffsetMs) return video;
    changed = true;
    return { ...video, timeOffsetMs: offset };
  });
  return changed ? next : videos;
}
