// Keys that identify dots, clips and devices across re-plans.
import type { DotId, DotRecord } from "./marks";
import type { ClipSegment } from "./plan";

/** Decimal text of a number; integers never get a fraction or an exponent (1e21 -> "1000000000000000000000"). */
export function numberText(n: number): string {
  if (Number.isInteger(n)) return BigInt(n).toString();
  return String(n);
}

/** The text form of a dot id, used by every key built from one. */
export function dotIdText(id: DotId): string {
  return typeof id === "number" ? numberText(id) : id;
}

/** Identity of a planned clip: its video and its first dot. Trims are stored under it. */
export function clipKey(clip: ClipSegment): string {
  return `${clip.sourceVideoId}:${dotIdText(clip.sourceDotIds[0])}`;
}

/** The key of a dot's recording device. */
export function endpointKey(dot: DotRecord): string {
  if (dot.endpointId != null) return dot.endpointId;
  return `unknown:${dot.deviceType ?? "unknown"}`;
}
