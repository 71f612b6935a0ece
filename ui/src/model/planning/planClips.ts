// One clip around every dot, merged where neighbouring windows overlap.
import type { DotRecord } from "../records/marks";
import type { ClipSegment } from "../records/plan";

/** Scoring moments get at least this much picture before the dot. */
export const SCORING_LEAD_MS = 45_000;

function copyClip(clip: ClipSegment): ClipSegment {
  return { ...clip, sourceDotIds: [...clip.sourceDotIds] };
}

/**
 * Sorts the clips by start and resolves overlaps (touching counts): clips of
 * the same action become one; clips of different actions are cut in the middle
 * of their overlap. A clip that ends inside the current one (a scoring dot's
 * long lead swallowing a dot of another action) is absorbed into the current
 * clip instead: cutting it would drop the scoring dot from its own clip and
 * leave the other a negative length. So is one that ends with the current clip
 * when an earlier cut has moved the current start past the midpoint. The result is sorted, clips of different
 * actions do not overlap, and positive lengths stay positive.
 */
export function mergeClips(clips: readonly ClipSegment[]): ClipSegment[] {
  return mergeSorted(clips.map(copyClip).sort(byStart));
}

function byStart(a: ClipSegment, b: ClipSegment): number {
  return a.startMs - b.startMs;
}

/** Merges clips already sorted by start; the clips are this call's own and are changed in place. */
function mergeSorted(sorted: ClipSegment[]): ClipSegment[] {
  if (sorted.length === 0) return [];
  const out: ClipSegment[] = [];
  let cur = sorted[0];
  for (let i = 1; i < sorted.length; i++) {
    const next = sorted[i];
    if (cur.endMs < next.startMs) {
      out.push(cur);
      cur = next;
      continue;
    }
    let cut = next.startMs + Math.floor((cur.endMs - next.startMs) / 2);
    // After an earlier cut the current clip may start past the midpoint. A
    // neighbour that ends with it would be left empty by a cut at the end
    // (equal windows of three actions), so it is absorbed like one inside.
    const pastMidpoint = cut <= cur.startMs;
    if (next.actionType === cur.actionType || next.endMs < cur.endMs || (pastMidpoint && next.endMs === cur.endMs)) {
      cur.endMs = Math.max(cur.endMs, next.endMs);
      for (const id of next.sourceDotIds) cur.sourceDotIds.push(id);
      cur.actionCount += next.actionCount;
      continue;
    }
    // Never let the cut empty the current clip.
    if (pastMidpoint) cut = cur.endMs;
    cur.endMs = cut;
    out.push(cur);
    cur = next;
    cur.startMs = cut;
  }
  out.push(cur);
  return out;
}

/** The clips of the given dots on one video, merged and sorted by start. */
export function planClips(
  dots: readonly DotRecord[],
  durationMs: number,
  preSeconds: number,
  postSeconds: number,
  videoId: string,
  offsetMs = 0,
): ClipSegment[] {
  if (dots.length === 0 || !(durationMs > 0)) return [];
  const pre = preSeconds * 1000;
  const post = postSeconds * 1000;
  const clamp = (ms: number) => Math.min(durationMs, Math.max(0, ms));
  const clips = dots.map((dot): ClipSegment => {
    const t = dot.recordingTimeMs + offsetMs;
    const lead = dot.linkedScoreEventUuid != null ? Math.max(pre, SCORING_LEAD_MS) : pre;
    return {
      sourceVideoId: videoId,
      sourceDotIds: [dot.id],
      actionType: dot.action,
      startMs: clamp(t - lead),
      endMs: clamp(t + post),
      dotTimeMs: t,
      actionCount: 1,
    };
  });
  return mergeSorted(clips.sort(byStart));
}
