// Absolute times of a mark set, parsed once per MarkerData. A re-plan runs on
// every keystroke and tests every video against the marks several times; the
// marks only change when a new set is loaded, so their parsed times are kept
// with them, together with sorted copies that answer "how many fall inside
// this stretch" by binary search.
import type { HighlightCandidate, MarkerData } from "../records/marks";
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

/** (absolute time or null, relative time) */
type TimePair = [number | null, number];

/**
 * The pair with the smallest relative time gives the start (absolute minus
 * relative); on equal relative times the earlier pair wins.
 */
function recordingStart(pairs: TimePair[]): number | null {
  let best: [number, number] | null = null;
  for (const [abs, rel] of pairs) {
    if (abs !== null && (best === null || rel < best[1])) best = [abs, rel];
  }
  return best === null ? null : best[0] - best[1];
}

function computeMarkTimes(marks: MarkerData): MarkTimes {
  const dotTimes = marks.dotRecords.map((d) => parseTimeText(d.timestamp));
  const activeCandidates = marks.candidateHighlights.filter(isActiveCandidate);
  const activeCandidateTimes = activeCandidates.map((c) => parseTimeText(c.tAbsUtc));

  const startTime = recordingStart([
    ...marks.dotRecords.map((d, i): TimePair => [dotTimes[i], d.recordingTimeMs]),
    ...activeCandidates.map((c, i): TimePair => [activeCandidateTimes[i], c.tRelMs]),
  ]);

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
    sortedDotTimes: sorted(dotTimes.filter((t): t is number => t !== null)),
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
