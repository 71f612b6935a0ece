// Absolute times of a mark set, parsed once per MarkerData. A re-plan runs on
// every keystroke and tests every video against the marks several times; the
// marks only change when a new set is loaded, so their parsed times are kept
// with them, together with sorted copies that answer "how many fall inside
// this stretch" by binary search.
import type { DotRecord, HighlightCandidate, MarkerData } from "../records/marks";
import { parseTimeText } from "../time/isoTime";

export interface MarkTimes {
  /** Parsed `timestamp` of every dot, in list order; null where it does not convert. */
  dotTimes: (number | null)[];
  /** Candidates whose status is not "ignored", in list order. */
  activeCandidates: HighlightCandidate[];
  /** Parsed `tAbsUtc` of every active candidate; null where it does not convert. */
  activeCandidateTimes: (number | null)[];
  /** When the phone's recording began, or null when nothing tells. */
  startTime: number | null;
  /** The dots' absolute times that convert, ascending. */
  sortedDotTimes: Float64Array;
  /** Start and end of every active candidate's window (swapped into order), each ascending. */
  sortedWindowStarts: Float64Array;
  sortedWindowEnds: Float64Array;
}

const cache = new WeakMap<MarkerData, MarkTimes>();

export function isActiveCandidate(c: HighlightCandidate): boolean {
  return c.status !== "ignored";
}

/** The window of a candidate at absolute time t, start before end. */
export function candidateWindow(c: HighlightCandidate, t: number): [number, number] {
  const a = t + c.clipStartOffsetMs;
  const b = t + c.clipEndOffsetMs;
  return b < a ? [b, a] : [a, b];
}

function sorted(values: number[]): Float64Array {
  return Float64Array.from(values).sort();
}

/**
 * The pair with the smallest relative time gives the start (absolute minus
 * relative); on equal relative times the earlier pair wins. Dots come before
 * candidates.
 */
function recordingStart(
  dots: readonly DotRecord[],
  dotTimes: readonly (number | null)[],
  candidates: readonly HighlightCandidate[],
  candidateTimes: readonly (number | null)[],
): number | null {
  let bestAbs = 0;
  let bestRel = 0;
  let found = false;
  const consider = (abs: number | null, rel: number) => {
    if (abs !== null && (!found || rel < bestRel)) {
      bestAbs = abs;
      bestRel = rel;
      found = true;
    }
  };
  for (let i = 0; i < dots.length; i++) consider(dotTimes[i], dots[i].recordingTimeMs);
  for (let i = 0; i < candidates.length; i++) consider(candidateTimes[i], candidates[i].tRelMs);
  return found ? bestAbs - bestRel : null;
}

function computeMarkTimes(marks: MarkerData): MarkTimes {
  const dots = marks.dotRecords;
  const dotTimes = new Array<number | null>(dots.length);
  const known: number[] = [];
  for (let i = 0; i < dots.length; i++) {
    const t = parseTimeText(dots[i].timestamp);
    dotTimes[i] = t;
    if (t !== null) known.push(t);
  }
  const activeCandidates = marks.candidateHighlights.filter(isActiveCandidate);
  const activeCandidateTimes = activeCandidates.map((c) => parseTimeText(c.tAbsUtc));
  const startTime = recordingStart(dots, dotTimes, activeCandidates, activeCandidateTimes);

  const starts: number[] = [];
  const ends: number[] = [];
  activeCandidates.forEach((c, i) => {
    const t = activeCandidateTimes[i];
    if (t === null) return;
    const [a, b] = candidateWindow(c, t);
    starts.push(a);
    ends.push(b);
  });
  return {
    dotTimes,
    activeCandidates,
    activeCandidateTimes,
    startTime,
    sortedDotTimes: sorted(known),
    sortedWindowStarts: sorted(starts),
    sortedWindowEnds: sorted(ends),
  };
}

export function markTimes(marks: MarkerData): MarkTimes {
  let times = cache.get(marks);
  if (!times) {
    times = computeMarkTimes(marks);
    cache.set(marks, times);
  }
  return times;
}

/** The absolute time at which the phone's recording began, or null. */
export function markStartTime(marks: MarkerData): number | null {
  return markTimes(marks).startTime;
}

/** Number of values below x. */
export function countBelow(values: Float64Array, x: number): number {
  let lo = 0;
  let hi = values.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (values[mid] < x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Number of values at or below x. */
export function countAtOrBelow(values: Float64Array, x: number): number {
  let lo = 0;
  let hi = values.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (values[mid] <= x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
