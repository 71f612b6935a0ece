// The processes of one running app, found by a marker in their environment
// (the UI process passes its environment to WebKit's web and network
// processes), and the CPU time of their threads.
import { readdirSync, readFileSync } from "node:fs";

/** A variable to start the app with, so its processes can be told from any other app's. */
export function processMarker(tag) {
  return { name: "KESTROVA_BENCH_MARKER", value: `${tag}-${process.pid}-${Date.now()}` };
}

/** The marked app's processes by role: ui, web and network, each a list of pids. */
export function processesMarked({ name, value }) {
  const marker = `${name}=${value}`;
  const found = {};
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/environ`, "latin1").split("\0").includes(marker)) continue;
      const comm = readFileSync(`/proc/${entry}/comm`, "utf8").trim();
      const role = comm.startsWith("WebKitWebProces") ? "web"
        : comm.startsWith("WebKitNetworkPr") ? "network"
        : comm.startsWith("kestrova-studio") ? "ui" : null;
      if (role) (found[role] ??= []).push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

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
