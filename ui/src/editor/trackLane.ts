// One track's planned clips as the timeline draws them: each at its trimmed
// range where it has one, ordered by start so that the clips of a stretch of
// the track are found by halving instead of by walking thousands of clips at
// every render.
import { clipKey, type ClipSegment, type SegmentOverride } from "../model";
import { lowerBound } from "./timelineGeometry";

export interface LaneClip {
  clip: ClipSegment;
  /** The effective range on the video's own time line: the trim, else the plan's. */
  startMs: number;
  endMs: number;
  trimmed: boolean;
  /** The clip's place in the plan, which is the order the blocks are drawn in. */
  order: number;
}

export interface TrackLane {
  /** By effective start, ties in plan order. */
  clips: readonly LaneClip[];
  /** reach[i]: the latest effective end among clips[0..i]. */
  reach: Float64Array;
}

/** The trims of one video: the entries whose key begins with its id and ":". */
export function overridesOfVideo(
  overrides: ReadonlyMap<string, SegmentOverride>,
  videoId: string,
): Map<string, SegmentOverride> {
  const prefix = `${videoId}:`;
  const own = new Map<string, SegmentOverride>();
  for (const [key, o] of overrides) if (key.startsWith(prefix)) own.set(key, o);
  return own;
}

/** The lane of the video's clips among `clips` (others are skipped), with the trims in `overrides` applied. */
export function buildTrackLane(
  clips: readonly ClipSegment[],
  videoId: string,
  overrides: ReadonlyMap<string, SegmentOverride>,
): TrackLane {
  const lane: LaneClip[] = [];
  let sorted = true;
  for (const clip of clips) {
    if (clip.sourceVideoId !== videoId) continue;
    // Keys are made only where there are trims to look up; the drawn blocks make their own.
    const o = overrides.size > 0 ? overrides.get(clipKey(clip)) : undefined;
    const startMs = o?.startMs ?? clip.startMs;
    if (lane.length > 0 && startMs < lane[lane.length - 1].startMs) sorted = false;
    lane.push({ clip, startMs, endMs: o?.endMs ?? clip.endMs, trimmed: o !== undefined, order: lane.length });
  }
  // Plans come in time order, so this is seldom needed; the sort is stable,
  // so clips that start together stay in plan order.
  if (!sorted) lane.sort((a, b) => a.startMs - b.startMs);
  const reach = new Float64Array(lane.length);
  let latest = -Infinity;
  lane.forEach((c, i) => {
    latest = Math.max(latest, c.endMs);
    reach[i] = latest;
  });
  return { clips: lane, reach };
}

/** The clips whose effective range meets fromMs .. toMs (the video's own time), in plan order. */
export function laneClipsBetween(lane: TrackLane, fromMs: number, toMs: number): LaneClip[] {
  const found: LaneClip[] = [];
  // Before the first clip that reaches fromMs, every clip ends earlier still.
  for (let i = lowerBound(lane.reach, fromMs); i < lane.clips.length; i++) {
    const c = lane.clips[i];
    if (c.startMs > toMs) break;
    if (c.endMs >= fromMs) found.push(c);
  }
  return found.sort((a, b) => a.order - b.order);
}
