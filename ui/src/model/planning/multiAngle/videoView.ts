// What a re-plan needs of each video, worked out once and handed to every
// step that would otherwise align or filter the video again.
import type { DotRecord } from "../../records/marks";
import type { VideoSource } from "../../records/video";
import { alignVideo } from "../../alignment/analyzeTimeOffset";
import { filterDotsForVideo } from "../dotFilters";
import { dotsOf, markerDataOf, type MarkSource } from "./markSource";

export interface VideoView {
  video: VideoSource;
  /** False only when the video is known to miss the marks. */
  overlaps: boolean;
  /** Whether an action or device selection applies. */
  filtered: boolean;
  /** The dots that pass its filters: the marks' own list, not a copy, when none applies. */
  dots: readonly DotRecord[];
}

export function viewVideo(video: VideoSource, allDots: readonly DotRecord[], overlaps: boolean): VideoView {
  const filtered = video.selectedActions != null || video.selectedEndpoints != null;
  return { video, overlaps, filtered, dots: filtered ? filterDotsForVideo(allDots, video) : allDots };
}

/** Views of videos that were not aligned yet: with a MarkerData each is tested for overlap. */
export function viewVideos(videos: readonly VideoSource[], marks: MarkSource): VideoView[] {
  const allDots = dotsOf(marks);
  const data = markerDataOf(marks);
  return videos.map((video) => viewVideo(video, allDots, !data || alignVideo(video, data).status !== "no_overlap"));
}
