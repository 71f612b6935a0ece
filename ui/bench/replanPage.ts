// The re-plan benchmark as a script for the app's web view: the page runs on
// WebKit's JavaScript engine, whose collector gives a longer tail than Node's.
// bench/replan/run.mjs bundles this file and times it inside the real app.
import { marksReloaded, preSecondsToggle, project } from "./replanProject";

export type Edit = "pre-seconds" | "marks";

const edits = new Map<string, () => void>();

/** Spins until the clock moves on; returns the new reading and the spins it took. */
function nextTick(): [number, number] {
  const t = performance.now();
  let u = t;
  let spins = 0;
  while (u === t) {
    u = performance.now();
    spins++;
  }
  return [u, spins];
}

/** The clock's step and the spins in one whole step, each the median of a few. */
function calibrate(): { step: number; spins: number } {
  const steps: number[] = [];
  const spins: number[] = [];
  for (let i = 0; i < 9; i++) {
    const [t] = nextTick();
    const [u, k] = nextTick();
    steps.push(u - t);
    spins.push(k);
  }
  const mid = (xs: number[]) => xs.sort((a, b) => a - b)[xs.length >> 1];
  return { step: mid(steps), spins: mid(spins) };
}

/**
 * Builds the project of n marks for the edit on first use, then times `count` re-plans back
 * to back; milliseconds each. The web view's clock moves in whole
 * milliseconds, too coarse for a 2 ms re-plan, so each re-plan starts on a
 * clock edge and the part of a step left at its end is read off the spins to
 * the next edge.
 */
export function time(n: number, count: number, kind: Edit = "pre-seconds"): number[] {
  const key = `${kind} ${n}`;
  let edit = edits.get(key);
  if (!edit) edits.set(key, (edit = (kind === "marks" ? marksReloaded : preSecondsToggle)(project(n))));
  const clock = calibrate();
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    const [t0] = nextTick();
    edit();
    const [t1, spins] = nextTick();
    // t1 is the first edge after the end; the spins to it tell how much of that step was left.
    out.push(Math.max(0, t1 - t0 - (clock.step * Math.min(spins, clock.spins)) / clock.spins));
  }
  return out;
}
