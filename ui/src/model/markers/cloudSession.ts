// Marks of a cloud game session: the timeline events arrive as a JSON text
// inside the REST answer, each event possibly soft-deleted and with its
// payload as a JSON text of its own.
import type { MarkerData } from "../records/marks";
import { isBlank, isJsonObject, readText, readValue, type JsonObject } from "./jsonReading";
import { CLOUD_NO_MARKS, CLOUD_NOT_ARRAY, MarkerFormatError } from "./markerFormatError";
import { parseMarkerText } from "./parseMarkerText";
import { parseTimelineV2, TIMELINE_V2 } from "./timelineV2";

function withParsedPayload(event: JsonObject): JsonObject {
  const payloadJson = readText(event, "payload_json");
  if (payloadJson === undefined) return event;
  let parsed: unknown;
  try {
    parsed = JSON.parse(payloadJson);
  } catch {
    return event;
  }
  if (Array.isArray(parsed)) return { ...event, payload: {} };
  if (isJsonObject(parsed)) return { ...event, payload: parsed };
  return event;
}

/** Converts a game-session detail; throws a failure text for the cloud library to report. */
export function cloudSessionToMarkerData(detail: unknown): MarkerData {
  const d: JsonObject = isJsonObject(detail) ? detail : {};
  const eventsJson = readText(d, "timelineEventsJson");
  if (eventsJson === undefined || isBlank(eventsJson)) {
    const dotRecordsJson = readText(d, "dotRecordsJson");
    if (dotRecordsJson !== undefined && !isBlank(dotRecordsJson)) return parseMarkerText(dotRecordsJson);
    throw new MarkerFormatError(CLOUD_NO_MARKS);
  }
  const parsed: unknown = JSON.parse(eventsJson);
  if (!Array.isArray(parsed)) throw new MarkerFormatError(CLOUD_NOT_ARRAY);
  const events = parsed
    .filter((e): e is JsonObject => isJsonObject(e) && readValue(e, "deleted_at") == null)
    .map(withParsedPayload);
  const sportType = readText(d, "sportType");
  return parseTimelineV2({
    spec_version: TIMELINE_V2,
    recording: sportType === undefined ? {} : { sport_type: sportType },
    events,
  });
}
