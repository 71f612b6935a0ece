// Drags files onto the studio the way a file manager does: the drag source
// window (kestrova-drag-source) offers them and xdotool moves the pointer.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { dirname, join } from "node:path";

export function xdotool(...args) {
  const run = spawnSync("xdotool", args, { timeout: 15000 });
  assert.equal(run.status, 0, `xdotool ${args.join(" ")}: ${run.stderr}`);
}

/** Drags `files` from a new source window and releases them at (x, y) of the screen. */
export async function dropFiles(files, { x = 600, y = 400 } = {}) {
  const source = spawn(join(dirname(process.env.KESTROVA_E2E_APP), "kestrova-drag-source"), files, { stdio: "inherit" });
  try {
    xdotool("search", "--sync", "--onlyvisible", "--name", "kestrova-drag-source");
    // Press on the source and move past the drag threshold, then over the page.
    xdotool("mousemove", "--sync", "1160", "100", "mousedown", "1");
    for (const [px, py] of [[1150, 110], [1130, 130], [900, 300], [x + 10, y + 10], [x, y]]) {
      xdotool("mousemove", "--sync", `${px}`, `${py}`);
    }
    await new Promise((r) => setTimeout(r, 200));
    xdotool("mouseup", "1");
    await new Promise((r) => setTimeout(r, 200));
  } finally {
    source.kill();
  }
}
