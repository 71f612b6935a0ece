// Each camera's planned clips as a list of its own that keeps its identity
// while the camera's clips stay the same. Planning hands out the very same
// clip objects again for a camera whose inputs did not change, so after an
// edit on one camera the other cameras keep their lists, and the views drawn
// from them need not be drawn again.
import type { ClipSegment, VideoSource } from "../model";

export type ClipsByVideo = ReadonlyMap<string, readonly ClipSegment[]>;

export const NO_CLIPS: readonly ClipSegment[] = [];

/** Whether two lists hold the same objects in the same order. */
export function sameItems<T>(a: readonly T[], b: readonly T[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * The planned clips of each video, split from the project's `segments`; a
 * video whose clips are the same objects as in `previous` gets its list from
 * there. A several-camera plan has split them already (its `segmentsByVideo`,
 * which the project's clips are drawn from in list order): given as
 * `planned`, those lists serve instead of splitting thousands of clips again.
 */
export function clipsByVideo(
  videos: readonly Pick<VideoSource, "id">[],
  segments: readonly ClipSegment[],
  previous?: ClipsByVideo,
  planned?: ClipsByVideo,
): Map<string, readonly ClipSegment[]> {
  const groups = planned ?? groupByVideo(segments);
  const out = new Map<string, readonly ClipSegment[]>();
  for (const { id } of videos) {
    const now = groups.get(id) ?? NO_CLIPS;
    const before = previous?.get(id);
    out.set(id, before && sameItems(before, now) ? before : now);
  }
  return out;
}

function groupByVideo(segments: readonly ClipSegment[]): Map<string, ClipSegment[]> {
  const groups = new Map<string, ClipSegment[]>();
  for (const clip of segments) {
    const list = groups.get(clip.sourceVideoId);
    if (list) list.push(clip);
    else groups.set(clip.sourceVideoId, [clip]);
  }
  return groups;
}
