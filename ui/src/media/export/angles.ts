// Camera letters and the editor's per-event camera choices.
import { clipKey, dotIdText, type ClipSegment, type MultiAnglePlan } from "../../model";

/** The letter of the camera at 0-based position n: 0 -> "A", 25 -> "Z", 26 -> "AA", 701 -> "ZZ". */
export function angleLetter(n: number): string {
  const letter = (k: number) => String.fromCharCode(65 + k);
  if (n < 26) return letter(n);
  return letter(Math.floor(n / 26) - 1) + letter(n % 26);
}

function sharesDot(a: ClipSegment, b: ClipSegment): boolean {
  const ids = new Set(a.sourceDotIds.map(dotIdText));
  return b.sourceDotIds.some((id) => ids.has(dotIdText(id)));
}

/**
 * The interleaved list with the camera choices applied. An event with a
 * usable choice is shown once, from the chosen camera, in the place of its
 * first clip: A1 B1 with event 1 set to B gives B1. A choice that is missing,
 * or names a camera without a clip sharing a dot with the event, leaves the
 * event as planned.
 */
export function applyAngleOverrides(
  plan: Pick<MultiAnglePlan, "segments" | "segmentsByVideo">,
  angleOverrides: ReadonlyMap<string, string>,
): ClipSegment[] {
  if (angleOverrides.size === 0) return plan.segments.slice();
  const served = new Set<string>();
  const listed = new Set<string>();
  const out: ClipSegment[] = [];
  for (const clip of plan.segments) {
    const event = dotIdText(clip.sourceDotIds[0]);
    const chosenId = angleOverrides.get(event);
    const view =
      chosenId === undefined
        ? undefined
        : chosenId === clip.sourceVideoId
          ? clip
          : plan.segmentsByVideo.get(chosenId)?.find((own) => sharesDot(own, clip));
    if (!view) {
      out.push(clip);
      continue;
    }
    if (served.has(event)) continue;
    served.add(event);
    // One clip of the chosen camera may cover two chosen events; it is shown once.
    if (listed.has(clipKey(view))) continue;
    listed.add(clipKey(view));
    out.push(view);
  }
  return out;
}
