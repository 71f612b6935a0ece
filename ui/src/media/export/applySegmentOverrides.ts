import { clipKey, type ClipSegment, type SegmentOverride } from "../../model";

/** The clips with the user's trims applied; a trimmed clip is marked for a frame-exact re-encode. */
export function applySegmentOverrides(
  clips: readonly ClipSegment[],
  overrides: ReadonlyMap<string, SegmentOverride>,
): ClipSegment[] {
  if (overrides.size === 0) return clips.slice();
  return clips.map((clip) => {
    const trim = overrides.get(clipKey(clip));
    return trim ? { ...clip, startMs: trim.startMs, endMs: trim.endMs, forceReencode: true } : clip;
  });
}
