// The web process of an app started by editor_app.mjs, read from /proc: its
// threads' CPU time, and a wait until it has finished what an input left it
// to do (the compositor drawing after the page has settled included).
import { threadSeconds } from "../real_app/processes.mjs";

/**
 * CPU seconds of each thread of the side's web processes, keyed by process
 * and thread, with its group: "main", or the thread's name without its number.
 */
export function webThreadSeconds(side) {
  const out = new Map();
  for (const pid of side.web) {
    for (const [key, seconds] of threadSeconds(pid)) {
      const [tid, ...rest] = key.split(" ");
      const group = Number(tid) === pid ? "main" : rest.join(" ").replace(/[\s#:-]*\d+$/, "");
      out.set(`${pid}/${tid}`, { group, seconds });
    }
  }
  return out;
}

/**
 * CPU seconds each thread group ran from `before` to `after` (two readings of
 * webThreadSeconds). A thread that ended meanwhile counts nothing: its count
 * went with it, and leaving it out of `after` alone would make its group's
 * time run backwards.
 */
export function groupSeconds(before, after) {
  const out = new Map();
  for (const [key, { group, seconds }] of after) {
    out.set(group, (out.get(group) ?? 0) + seconds - (before.get(key)?.seconds ?? 0));
  }
  return out;
}

// After a load the web process is busy for about a second, then still for
// another (the overlay scrollbars wait before they fade), then busy again for
// some 3 s drawing their fade: one quiet window would end the wait in that
// pause and leave the fade to the next reading.
export const QUIET = { windowMs: 500, windows: 5, cpuMs: 20, limitMs: 30_000 };
let neverQuiet = 0;

/** How many waits ended at QUIET.limitMs without the web process being quiet. */
export const timesNeverQuiet = () => neverQuiet;

/**
 * Waits until the side's web process is quiet: QUIET.windows windows in a row
 * of QUIET.windowMs in each of which all its threads ran less than
 * QUIET.cpuMs (work an input leaves behind, such as the compositor drawing
 * after the page has settled, ends in the block that caused it), or
 * QUIET.limitMs have passed. Returns the readings where that quiet stretch
 * began (`since`: where what came before it ended) and at its end (`now`:
 * where what comes next begins), so that the stretch's own bits of work count
 * in neither.
 */
export async function quiet(side) {
  let last = webThreadSeconds(side);
  let since = last;
  for (let still = 0, start = Date.now(); Date.now() - start < QUIET.limitMs; ) {
    await new Promise((r) => setTimeout(r, QUIET.windowMs));
    const now = webThreadSeconds(side);
    const ran = [...groupSeconds(last, now).values()].reduce((a, b) => a + b, 0) * 1000;
    if (ran < QUIET.cpuMs) still++;
    else [still, since] = [0, now];
    last = now;
    if (still === QUIET.windows) return { since, now };
  }
  neverQuiet++;
  return { since: last, now: last };
}
