// Whether newly loaded marks are the marks already loaded. Trims and angle
// choices name a dot by its id, and mark files of the older format number
// their dots 1, 2, 3 in every game: only the very same dots (id, action and
// time, in order) let them stay; another file's dot 1 is another moment.
import type { DotRecord } from "../records/marks";

/** sameDots([{id: 1, action: "射门", recordingTimeMs: 5000}], [{id: 1, action: "射门", recordingTimeMs: 8000}]) -> false */
export function sameDots(a: readonly DotRecord[], b: readonly DotRecord[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    // The number 5 and the text "5" are different dots.
    if (x.id !== y.id || x.action !== y.action || x.recordingTimeMs !== y.recordingTimeMs) return false;
  }
  return true;
}
