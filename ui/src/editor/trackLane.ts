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

/**
 * A lane holds plain numbers per clip, not an object per clip: a track is
 * laid out for every camera when marks load, and draws only the few clips
 * of its window.
 */
export interface TrackLane {
  /** The video's clips in plan order. */
  clips: readonly ClipSegment[];
  /** Per clip of `clips`: the effective range, and whether a trim gives it. */
  starts: Float64Array;
  ends: Float64Array;
  trimmed: Uint8Array;
  /** Places in `clips` by effective start, ties in plan order. */
  byStart: Int32Array;
  /** reach[i]: the latest effective end among the clips of byStart[0..i]. */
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
  const own = clips.every((clip) => clip.sourceVideoId === videoId) ? clips : clips.filter((clip) => clip.sourceVideoId === videoId);
  const n = own.length;
  const starts = new Float64Array(n);
  const ends = new Float64Array(n);
  const trimmed = new Uint8Array(n);
  let sorted = true;
  for (let k = 0; k < n; k++) {
    const clip = own[k];
    // Keys are made only where there are trims to look up; the drawn blocks make their own.
    const o = overrides.size > 0 ? overrides.get(clipKey(clip)) : undefined;
    starts[k] = o?.startMs ?? clip.startMs;
    ends[k] = o?.endMs ?? clip.endMs;
    if (o !== undefined) trimmed[k] = 1;
    if (k > 0 && starts[k] < starts[k - 1]) sorted = false;
  }
  // Plans come in time order, so this is seldom needed; the sort is stable,
  // so clips that start together stay in plan order.
  const byStart = new Int32Array(n);
  for (let k = 0; k < n; k++) byStart[k] = k;
  // Array sort is stable; typed arrays' sort is not required to be.
  if (!sorted) byStart.set(Array.from(byStart).sort((a, b) => starts[a] - starts[b]));
  const reach = new Float64Array(n);
  let latest = -Infinity;
  for (let i = 0; i < n; i++) {
    latest = Math.max(latest, ends[byStart[i]]);
    reach[i] = latest;
  }
  return { clips: own, starts, ends, trimmed, byStart, reach };
}

/** The clips whose effective range meets fromMs .. toMs (the video's own time), in plan order. */
export function laneClipsBetween(lane: TrackLane, fromMs: number, toMs: number): LaneClip[] {
  const found: LaneClip[] = [];
  // Before the first clip that reaches fromMs, every clip ends earlier still.
  for (let i = lowerBound(lane.reach, fromMs); i < lane.byStart.length; i++) {
    const k = lane.byStart[i];
    if (lane.starts[k] > toMs) break;
    if (lane.ends[k] >= fromMs) {
      found.push({ clip: lane.clips[k], startMs: lane.starts[k], endMs: lane.ends[k], trimmed: lane.trimmed[k] === 1, order: k });
    }
  }
  return found.sort((a, b) => a.order - b.order);
}
