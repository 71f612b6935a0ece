// The re-plan benchmark as a script for the app's web view: the page runs on
// WebKit's JavaScript engine, whose collector gives a longer tail than Node's.
// bench/replan/run.mjs bundles this file and times it inside the real app.
import { calibrate, timeOnEdges } from "./clockEdge";
import { marksReloaded, preSecondsToggle, project } from "./replanProject";

export type Edit = "pre-seconds" | "marks";

const edits = new Map<string, () => void>();

/**
 * Builds the project of n marks for the edit on first use, then times `count` re-plans back
 * to back; milliseconds each, read to a fraction of the clock's step.
 */
export function time(n: number, count: number, kind: Edit = "pre-seconds"): number[] {
  const key = `${kind} ${n}`;
  let edit = edits.get(key);
  if (!edit) edits.set(key, (edit = (kind === "marks" ? marksReloaded : preSecondsToggle)(project(n))));
  const clock = calibrate();
  const out: number[] = [];
  for (let i = 0; i < count; i++) out.push(timeOnEdges(edit, clock));
  return out;
}
