import type { MarkerData } from "../records/marks";
import { isJsonObject, readValue } from "./jsonReading";
import { parseLegacyMarker } from "./legacyMarker";
import { parseTimelineV2, TIMELINE_V2 } from "./timelineV2";

/**
 * Reads a mark document of either format. A JSON syntax error throws the JSON
 * reader's own error; an unusable document throws MarkerFormatError.
 */
export function parseMarkerText(text: string): MarkerData {
  const doc: unknown = JSON.parse(text);
  if (isJsonObject(doc) && readValue(doc, "spec_version") === TIMELINE_V2) return parseTimelineV2(doc);
  return parseLegacyMarker(doc);
}
