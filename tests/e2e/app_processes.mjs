// The processes of one running app (its UI process and the web and network
// processes WebKit starts from it), found among the machine's others by a
// variable only that app was started with: launchApp's `env`, which the UI
// process passes on to WebKit's processes.
import { readdirSync, readFileSync } from "node:fs";

/** A marker variable unique to this run, as `{ name, value, text }`. */
export function processMarker(tag) {
  const name = "KESTROVA_APP_MARKER";
  const value = `${tag}-${process.pid}-${Date.now()}`;
  return { name, value, text: `${name}=${value}` };
}

const ROLES = [["WebKitWebProces", "web"], ["WebKitNetworkPr", "network"], ["kestrova-studio", "ui"]];

/** The marked app's live processes by role: ui, web and network, each a list of pids. */
export function processesMarked(marker) {
  const found = {};
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const comm = readFileSync(`/proc/${entry}/comm`, "utf8");
      const role = ROLES.find(([prefix]) => comm.startsWith(prefix))?.[1];
      if (!role || !environOf(entry).includes(marker.text)) continue;
      // Killed and not yet reaped: no longer one of the app's processes.
      if (readFileSync(`/proc/${entry}/stat`, "utf8").split(") ")[1]?.startsWith("Z")) continue;
      (found[role] ??= []).push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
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
