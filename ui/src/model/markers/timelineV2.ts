// The timeline document ("timeline/v2.0"): typed events with absolute and
// relative times, score updates and highlight candidates.
import type { DotRecord, HighlightCandidate, MarkerData, ScoreUpdate } from "../records/marks";
import { numberText } from "../records/keys";
import { formatUtcTime, parseTimeText } from "../time/isoTime";
import { copyDeviceFields } from "./deviceFields";
import { isJsonObject, readNumber, readObject, readText, readValue, type JsonObject } from "./jsonReading";
import { parseLegacyMarker } from "./legacyMarker";
import { MarkerFormatError, UNKNOWN_TIMELINE } from "./markerFormatError";

export const TIMELINE_V2 = "timeline/v2.0";

const MARK_TYPES = new Set(["action.marker", "marker"]);
const SCORE_TYPES = new Set(["game.score.update"]);
const CANDIDATE_TYPES = new Set(["highlight.candidate", "highlight"]);

interface TimedEvent {
  event: JsonObject;
  payload: JsonObject;
  absText: string;
  relMs: number;
}

/** "t_abs_utc", else "wall_utc_ms" written as a time text; throws when that time cannot be written. */
function absoluteTimeText(event: JsonObject): string | undefined {
  const text = readText(event, "t_abs_utc");
  if (text !== undefined) return text;
  const wall = readNumber(event, "wall_utc_ms");
  return wall === undefined ? undefined : formatUtcTime(wall);
}

function markEvent({ event, payload, absText, relMs }: TimedEvent): DotRecord {
  const action =
    readText(payload, "action") ??
    readText(payload, "marker_type") ??
    readText(payload, "marker_name_snapshot") ??
    readText(event, "marker_type") ??
    "default";
  const dot: DotRecord = {
    id: readText(event, "event_uuid") ?? `${numberText(relMs)}:${action}`,
    action,
    timestamp: absText,
    recordingTimeMs: relMs,
  };
  copyDeviceFields(payload, dot);
  const linked = readText(payload, "linked_score_event_uuid");
  if (linked !== undefined) dot.linkedScoreEventUuid = linked;
  return dot;
}

function scoreEvent({ event, payload, relMs }: TimedEvent): ScoreUpdate | null {
  const side = readText(payload, "side");
  if (side !== "home" && side !== "away") return null;
  return {
    eventUuid: readText(event, "event_uuid") ?? `score:${numberText(relMs)}`,
    tRelMs: relMs,
    side,
    scoreHomeAfter: readNumber(payload, "score_home_after") ?? 0,
    scoreAwayAfter: readNumber(payload, "score_away_after") ?? 0,
  };
}

function candidateEvent({ event, payload, absText, relMs }: TimedEvent): HighlightCandidate {
  const status = readText(payload, "status");
  const source = readText(event, "source");
  return {
    eventUuid: readText(event, "event_uuid") ?? `candidate:${numberText(relMs)}`,
    tRelMs: relMs,
    tAbsUtc: absText,
    clipStartOffsetMs: readNumber(payload, "clip_start_offset_ms") ?? 0,
    clipEndOffsetMs: readNumber(payload, "clip_end_offset_ms") ?? 0,
    status: status === "confirmed" || status === "ignored" ? status : "candidate",
    priority: readText(payload, "priority") === "critical" ? "critical" : "normal",
    source: source === "linked" || source === "marker_only" ? source : "score_only",
  };
}

/** Reads a timeline document; throws MarkerFormatError when it holds neither a usable mark nor a candidate. */
export function parseTimelineV2(doc: JsonObject): MarkerData {
  const rawEvents = readValue(doc, "events");
  const events = Array.isArray(rawEvents) ? rawEvents.filter(isJsonObject) : [];
  const recording = readObject(doc, "recording") ?? {};
  const legacy = readObject(doc, "legacy");
  let fallback: MarkerData | null = null;
  if (legacy) {
    try {
      fallback = parseLegacyMarker(legacy);
    } catch {
      fallback = null;
    }
  }

  const absTexts = events.map(absoluteTimeText);
  const startText = readText(recording, "start_time");
  let recordingStart = startText === undefined ? null : parseTimeText(startText);
  if (recordingStart === null) {
    for (const text of absTexts) {
      const t = text === undefined ? null : parseTimeText(text);
      if (t !== null && (recordingStart === null || t < recordingStart)) recordingStart = t;
    }
  }

  const dots: DotRecord[] = [];
  const scores: ScoreUpdate[] = [];
  const candidates: HighlightCandidate[] = [];
  events.forEach((event, i) => {
    const absText = absTexts[i];
    if (absText === undefined) return;
    let relMs = readNumber(event, "t_rel_ms") ?? readNumber(event, "rec_rel_ms");
    if (relMs === undefined && recordingStart !== null) {
      const t = parseTimeText(absText);
      if (t !== null) relMs = t - recordingStart;
    }
    if (relMs === undefined) return;
    const type = readText(event, "type") ?? readText(event, "event_type");
    if (type === undefined) return;
    const timed: TimedEvent = { event, payload: readObject(event, "payload") ?? {}, absText, relMs };
    if (MARK_TYPES.has(type)) dots.push(markEvent(timed));
    else if (SCORE_TYPES.has(type)) {
      const score = scoreEvent(timed);
      if (score) scores.push(score);
    } else if (CANDIDATE_TYPES.has(type)) candidates.push(candidateEvent(timed));
  });

  dots.sort((a, b) => a.recordingTimeMs - b.recordingTimeMs);
  scores.sort((a, b) => a.tRelMs - b.tRelMs);
  candidates.sort((a, b) => a.tRelMs - b.tRelMs);

  const dotRecords = dots.length > 0 ? dots : (fallback?.dotRecords ?? []);
  if (dotRecords.length === 0 && candidates.length === 0) throw new MarkerFormatError(UNKNOWN_TIMELINE);
  return {
    sportType: readText(recording, "sport_type") ?? fallback?.sportType ?? "未知",
    dotRecords,
    candidateHighlights: candidates,
    scoreUpdates: scores,
    totalDots: dotRecords.length,
  };
}
