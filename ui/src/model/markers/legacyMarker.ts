// The legacy dot-record document: a flat list of marks, or one mark alone.
import type { DotId, DotRecord, MarkerData } from "../records/marks";
import { formatUtcTime } from "../time/isoTime";
import { copyDeviceFields } from "./deviceFields";
import { isJsonObject, readNumber, readText, readValue, type JsonObject } from "./jsonReading";
import { MarkerFormatError, UNKNOWN_JSON } from "./markerFormatError";

function legacyDot(mark: JsonObject): DotRecord {
  const recordingTimeMs = readNumber(mark, "recording_time") ?? 0;
  const rawId = readValue(mark, "id");
  // An empty string is still an id here, unlike the other texts.
  const id: DotId = typeof rawId === "number" || typeof rawId === "string" ? rawId : recordingTimeMs;
  const dot: DotRecord = {
    id,
    action: readText(mark, "action") ?? "default",
    timestamp: readText(mark, "timestamp") ?? formatUtcTime(Date.now()),
    recordingTimeMs,
  };
  copyDeviceFields(mark, dot);
  return dot;
}

function markerData(sportType: string, dots: DotRecord[]): MarkerData {
  return { sportType, dotRecords: dots, candidateHighlights: [], scoreUpdates: [], totalDots: dots.length };
}

/** Reads a legacy document; throws MarkerFormatError when it is not one. */
export function parseLegacyMarker(doc: unknown): MarkerData {
  if (!isJsonObject(doc)) throw new MarkerFormatError(UNKNOWN_JSON);
  const records = readValue(doc, "dot_records");
  if (Array.isArray(records)) {
    const dots = records.filter(isJsonObject).map(legacyDot);
    dots.sort((a, b) => a.recordingTimeMs - b.recordingTimeMs);
    return markerData(readText(doc, "sport_type") ?? "未知", dots);
  }
  if (readNumber(doc, "recording_time") !== undefined) return markerData("未知", [legacyDot(doc)]);
  throw new MarkerFormatError(UNKNOWN_JSON);
}
