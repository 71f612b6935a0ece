// Records of the marks that the phone app recorded for one game.

/** A dot id: the number 5 and the text "5" are different dots. */
export type DotId = string | number;

export interface DotRecord {
  id: DotId;
  /** The action as the phone named it; "default" when the mark names none. */
  action: string;
  /** Absolute time of the mark as an ISO 8601 text. */
  timestamp: string;
  /** Time since the start of the phone's recording. */
  recordingTimeMs: number;
  deviceType?: string | null;
  endpointId?: string | null;
  deviceName?: string | null;
  /** Set on scoring moments, which get a longer lead. */
  linkedScoreEventUuid?: string | null;
}

export type CandidateStatus = "candidate" | "confirmed" | "ignored";
export type CandidatePriority = "normal" | "critical";
export type CandidateSource = "score_only" | "linked" | "marker_only";

export interface HighlightCandidate {
  eventUuid: string;
  tRelMs: number;
  tAbsUtc: string;
  clipStartOffsetMs: number;
  clipEndOffsetMs: number;
  status: CandidateStatus;
  priority: CandidatePriority;
  source: CandidateSource;
}

export type ScoreSide = "home" | "away";

export interface ScoreUpdate {
  eventUuid: string;
  tRelMs: number;
  side: ScoreSide;
  scoreHomeAfter: number;
  scoreAwayAfter: number;
}

/** The marks of one recording. Treated as immutable once made: caches key on its identity. */
export interface MarkerData {
  sportType: string;
  dotRecords: readonly DotRecord[];
  candidateHighlights: readonly HighlightCandidate[];
  scoreUpdates: readonly ScoreUpdate[];
  totalDots: number;
}

/** One recording device of the loaded marks. */
export interface EndpointInfo {
  endpointId: string;
  deviceType: string;
  deviceName?: string | null;
}
