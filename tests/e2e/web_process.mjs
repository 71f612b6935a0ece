// The studio's web processes, found among the machine's others by a variable
// only this app was started with (launchApp's `env`).
import { readdirSync, readFileSync } from "node:fs";

/** A marker variable unique to this suite's run, as `{ name, value, text }`. */
export function webProcessMarker(suite) {
  const name = "KESTROVA_E2E_SUITE";
  const value = `${suite}-${process.pid}`;
  return { name, value, text: `${name}=${value}` };
}

/** The pids of the live web processes whose environment holds `marker.text`. */
export function webProcessesOf(marker) {
  const pids = [];
  for (const pid of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      if (readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]?.startsWith("Z")) continue;
      if (!environOf(pid).includes(marker.text)) continue;
      pids.push(Number(pid));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

/** A process's environment as its `NAME=value` entries. */
export function environOf(pid) {
  return readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").filter(Boolean);
}

/** Where the automation server of the app that started web process `pid` listens. */
export function automationAddressOfParent(pid) {
  const parent = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[1];
  const entry = environOf(parent).find((e) => e.startsWith("WEBKIT_INSPECTOR_SERVER="));
  if (!entry) throw new Error(`the app ${parent} has no automation server`);
  return entry.slice("WEBKIT_INSPECTOR_SERVER=".length);
}
