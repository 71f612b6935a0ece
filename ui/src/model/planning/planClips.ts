// One clip around every dot, merged where neighbouring windows overlap.
import type { DotId, DotRecord } from "../records/marks";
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

/**
 * Merges clips already sorted by start; the clips are this call's own and are
 * changed in place, their dot lists are not: a clip that takes in another
 * gets a list of its own first.
 */
function mergeSorted(sorted: ClipSegment[]): ClipSegment[] {
  if (sorted.length === 0) return [];
  const out: ClipSegment[] = [];
  let cur = sorted[0];
  let curOwnsIds = false;
  for (let i = 1; i < sorted.length; i++) {
    const next = sorted[i];
    if (cur.endMs < next.startMs) {
      out.push(cur);
      cur = next;
      curOwnsIds = false;
      continue;
    }
    let cut = next.startMs + Math.floor((cur.endMs - next.startMs) / 2);
    // After an earlier cut the current clip may start past the midpoint. A
    // neighbour that ends with it would be left empty by a cut at the end
    // (equal windows of three actions), so it is absorbed like one inside.
    const pastMidpoint = cut <= cur.startMs;
    if (next.actionType === cur.actionType || next.endMs < cur.endMs || (pastMidpoint && next.endMs === cur.endMs)) {
      cur.endMs = Math.max(cur.endMs, next.endMs);
      if (!curOwnsIds) {
        cur.sourceDotIds = cur.sourceDotIds.slice();
        curOwnsIds = true;
      }
      for (const id of next.sourceDotIds) cur.sourceDotIds.push(id);
      cur.actionCount += next.actionCount;
      continue;
    }
    // Never let the cut empty the current clip.
    if (pastMidpoint) cut = cur.endMs;
    cur.endMs = cut;
    out.push(cur);
    cur = next;
    curOwnsIds = false;
    cur.startMs = cut;
  }
  out.push(cur);
  return out;
}

/**
 * Each dot's id as a list of one, kept with the dot list: every camera that
 * plans from the same list (all of them, while none filters) gives its
 * clips of a single dot the same list instead of thousands of its own. Plans
 * never change a clip after planning, nor its list.
 */
const singleIdLists = new WeakMap<readonly DotRecord[], DotId[][]>();

function singleIds(dots: readonly DotRecord[]): DotId[][] {
  let lists = singleIdLists.get(dots);
  if (!lists) {
    lists = new Array<DotId[]>(dots.length);
    for (let i = 0; i < dots.length; i++) lists[i] = [dots[i].id];
    singleIdLists.set(dots, lists);
  }
  return lists;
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
  const scoringPre = Math.max(pre, SCORING_LEAD_MS);
  const ids = singleIds(dots);
  const clips = new Array<ClipSegment>(dots.length);
  for (let i = 0; i < dots.length; i++) {
    const dot = dots[i];
    const t = dot.recordingTimeMs + offsetMs;
    const lead = dot.linkedScoreEventUuid != null ? scoringPre : pre;
    clips[i] = {
      sourceVideoId: videoId,
      sourceDotIds: ids[i],
      actionType: dot.action,
      startMs: Math.min(durationMs, Math.max(0, t - lead)),
      endMs: Math.min(durationMs, Math.max(0, t + post)),
      dotTimeMs: t,
      actionCount: 1,
    };
  }
  return mergeSorted(sortByStart(clips));
}

/**
 * Sorts by start, stably, in place. Marks come in time order, so the clips
 * are in order but for the few whose longer lead (a scoring moment) reaches
 * back past their neighbours' starts: those are moved back into place one by
 * one. A list far from order is left to the engine's sort.
 */
function sortByStart(clips: ClipSegment[]): ClipSegment[] {
  // Moves allowed before the list counts as far from order: a few per clip.
  let budget = 8 * clips.length;
  for (let i = 1; i < clips.length; i++) {
    const clip = clips[i];
    let j = i;
    while (j > 0 && clips[j - 1].startMs > clip.startMs) {
      if (--budget < 0) {
        // Only clips of different starts have passed each other so far, so
        // the stable sort gives from here what it gives from the start.
        clips[j] = clip;
        return clips.sort(byStart);
      }
      clips[j] = clips[j - 1];
      j--;
    }
    clips[j] = clip;
  }
  return clips;
}
