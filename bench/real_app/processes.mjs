// The CPU time of a running app's processes and their threads; the
// processes themselves are found as the end-to-end suites find them.
import { readdirSync, readFileSync } from "node:fs";
export { processesMarked, processMarker } from "../../tests/e2e/app_processes.mjs";

/** utime + stime of a /proc stat line, in seconds; the fields after the name, which may hold blanks. */
export function cpuSecondsOfStat(stat) {
  const fields = stat.slice(stat.lastIndexOf(") ") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

/**
 * CPU seconds of each thread of `pid`, keyed "<tid> <name>"; the main thread
 * is the one whose tid is the pid. The kernel scales these clock ticks to the
 * thread's exact run time, so a difference is exact to a tick (10 ms) and
 * differences summed over many actions are not biased.
 */
export function threadSeconds(pid) {
  const out = new Map();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
      out.set(`${tid} ${name}`, cpuSecondsOfStat(readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8")));
    } catch {
      // the thread ended
    }
  }
  return out;
}
