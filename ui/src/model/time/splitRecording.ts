// Time maps of a split recording: the video's own time line keeps the gaps
// between its files, the playable file (the files joined end to end) does not.
import type { SegmentPiece, VideoSegment, VideoSource } from "../records/video";

/** The pieces of the files that a range of the video's time line covers; gaps give no piece. */
export function splitRangeOverSegments(
  video: Pick<VideoSource, "path" | "segments">,
  startMs: number,
  endMs: number,
): SegmentPiece[] {
  if (!(endMs > startMs)) return [];
  const segments = video.segments;
  if (!segments) return [{ path: video.path, inSegStartMs: startMs, inSegDurationMs: endMs - startMs }];
  const pieces: SegmentPiece[] = [];
  for (const seg of segments) {
    const a = Math.max(startMs, seg.startMs);
    const b = Math.min(endMs, seg.startMs + seg.durationMs);
    if (b - a > 0) pieces.push({ path: seg.path, inSegStartMs: a - seg.startMs, inSegDurationMs: b - a });
  }
  return pieces;
}

/** Video time to the position in the files joined end to end; a time in a gap maps to the next file's start. */
export function gappedToFileTime(segments: readonly VideoSegment[] | null | undefined, ms: number): number {
  if (!segments || segments.length === 0) return ms;
  let acc = 0;
  for (const seg of segments) {
    if (ms < seg.startMs) return acc;
    if (ms < seg.startMs + seg.durationMs) return acc + (ms - seg.startMs);
    acc += seg.durationMs;
  }
  return acc;
}

/** Position in the joined files back to the video's time line. */
export function fileToGappedTime(segments: readonly VideoSegment[] | null | undefined, ms: number): number {
  if (!segments || segments.length === 0) return ms;
  let acc = 0;
  for (const seg of segments) {
    if (ms < acc + seg.durationMs) return seg.startMs + (ms - acc);
    acc += seg.durationMs;
  }
  const last = segments[segments.length - 1];
  return last.startMs + last.durationMs;
}
