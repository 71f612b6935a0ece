// Clock alignment: one offset per video that puts the phone's marks on the
// video's time line. Cameras disagree on whether the capture time marks the
// start or the end of a recording, so both readings are tried.
import type { DotId, MarkerData } from "../records/marks";
import type { VideoSource } from "../records/video";
import { candidateWindow, countAtOrBelow, countBelow, markTimes, type MarkTimes } from "./markTimes";

export type OffsetStatus = "missing_video_time" | "no_events" | "matched" | "no_overlap";

export interface OffsetAnalysis {
  status: OffsetStatus;
  /** Marks' start minus the video's start under the chosen reading; set with "matched" (when known) and "no_events". */
  timeOffsetMs?: number;
  matchedCandidateIds: Set<string>;
  matchedDotIds: Set<DotId>;
  totalCandidateCount: number;
}

export interface StartHypothesis {
  status: "matched" | "no_overlap";
  timeOffsetMs?: number;
  matchedCandidateIds: Set<string>;
  matchedDotIds: Set<DotId>;
}

/** The status and offset of an analysis, without the match sets. */
export interface Alignment {
  status: OffsetStatus;
  timeOffsetMs?: number;
  /** Where the video starts under the chosen reading ("matched" only). */
  videoStartMs?: number;
}

type VideoTimes = Pick<VideoSource, "creationTimeMs" | "durationMs">;

/** Tests the reading in which the video covers start .. start + duration, both ends included. */
export function testStartHypothesis(marks: MarkerData, start: number, duration: number): StartHypothesis {
  const times = markTimes(marks);
  const end = start + duration;
  const matchedCandidateIds = new Set<string>();
  times.activeCandidates.forEach((c, i) => {
    const t = times.activeCandidateTimes[i];
    if (t === null) return;
    const [a, b] = candidateWindow(c, t);
    if (b >= start && a <= end) matchedCandidateIds.add(c.eventUuid);
  });
  const matchedDotIds = new Set<DotId>();
  marks.dotRecords.forEach((d, i) => {
    const t = times.dotTimes[i];
    if (t !== null && t >= start && t <= end) matchedDotIds.add(d.id);
  });
  // With active candidates only they decide; the matched dots are still reported.
  const decided = times.activeCandidates.length > 0 ? matchedCandidateIds.size : matchedDotIds.size;
  const result: StartHypothesis = {
    status: decided > 0 ? "matched" : "no_overlap",
    matchedCandidateIds,
    matchedDotIds,
  };
  if (times.startTime !== null) result.timeOffsetMs = times.startTime - start;
  return result;
}

interface MatchCounts {
  candidates: number;
  dots: number;
}

/** How many active candidate windows and dots a reading covers, by binary search over the sorted times. */
function countMatches(times: MarkTimes, start: number, duration: number): MatchCounts {
  const end = start + duration;
  const windows = times.sortedWindowStarts.length;
  // A window misses when it ends before the start or starts after the end; never both.
  const candidates =
    windows - countBelow(times.sortedWindowEnds, start) - (windows - countAtOrBelow(times.sortedWindowStarts, end));
  const dots = countAtOrBelow(times.sortedDotTimes, end) - countBelow(times.sortedDotTimes, start);
  return { candidates, dots };
}

/** With active candidates only they decide; without, the dots do. */
function decisive(times: MarkTimes, counts: MatchCounts): number {
  return times.activeCandidates.length > 0 ? counts.candidates : counts.dots;
}

/** Chooses a reading of the capture time; the analysis without its match sets. */
export function alignVideo(video: VideoTimes, marks: MarkerData): Alignment {
  const times = markTimes(marks);
  const capture = video.creationTimeMs;
  const duration = video.durationMs;
  if (!(duration > 0) || capture == null) return { status: "missing_video_time" };
  if (times.activeCandidates.length === 0 && marks.dotRecords.length === 0) return { status: "no_events", timeOffsetMs: 0 };

  const startReading = capture;
  const endReading = capture - duration;
  const startCount = decisive(times, countMatches(times, startReading, duration));
  const endCount = decisive(times, countMatches(times, endReading, duration));
  if (startCount === 0 && endCount === 0) return { status: "no_overlap" };

  let chosen: number;
  if (startCount === 0) chosen = endReading;
  else if (endCount === 0) chosen = startReading;
  else if (startCount !== endCount) chosen = startCount > endCount ? startReading : endReading;
  else if (times.startTime === null) chosen = startReading;
  else {
    // On a tie the smaller offset wins, the start reading on equal sizes.
    const startOffset = Math.abs(times.startTime - startReading);
    const endOffset = Math.abs(times.startTime - endReading);
    chosen = endOffset < startOffset ? endReading : startReading;
  }
  const result: Alignment = { status: "matched", videoStartMs: chosen };
  if (times.startTime !== null) result.timeOffsetMs = times.startTime - chosen;
  return result;
}

export function analyzeTimeOffset(video: VideoTimes, marks: MarkerData): OffsetAnalysis {
  const totalCandidateCount = markTimes(marks).activeCandidates.length;
  const alignment = alignVideo(video, marks);
  if (alignment.status === "matched" && alignment.videoStartMs !== undefined) {
    const chosen = testStartHypothesis(marks, alignment.videoStartMs, video.durationMs);
    const result: OffsetAnalysis = {
      status: "matched",
      matchedCandidateIds: chosen.matchedCandidateIds,
      matchedDotIds: chosen.matchedDotIds,
      totalCandidateCount,
    };
    if (alignment.timeOffsetMs !== undefined) result.timeOffsetMs = alignment.timeOffsetMs;
    return result;
  }
  const result: OffsetAnalysis = {
    status: alignment.status,
    matchedCandidateIds: new Set(),
    matchedDotIds: new Set(),
    totalCandidateCount: alignment.status === "no_events" ? 0 : totalCandidateCount,
  };
  if (alignment.timeOffsetMs !== undefined) result.timeOffsetMs = alignment.timeOffsetMs;
  return result;
}

/** False only when the video and the marks are known to be disjoint. */
export function hasOverlapOrUnknown(analysis: Pick<OffsetAnalysis, "status">): boolean {
  return analysis.status !== "no_overlap";
}
