// Drags files onto the studio the way a file manager does: the drag source
// window (kestrova-drag-source) offers them and xdotool moves the pointer.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { PATIENCE_MS } from "./harness.mjs";

/** Runs xdotool; `--sync` steps wait for the window or pointer, bounded for a loaded machine. */
export function xdotool(...args) {
  const run = spawnSync("xdotool", args, { timeout: PATIENCE_MS });
  assert.equal(run.status, 0, `xdotool ${args.join(" ")}: ${run.stderr}`);
}

/**
 * Opens a drag source window offering `files` and waits until it is shown.
 * `reported(pattern, count)` waits until the source has said `count` lines
 * matching `pattern` ("action copy", "action none", "failed <reason>",
 * "ended"); `lines` holds all it said.
 */
export function startDragSource(files) {
  const child = spawn(join(dirname(process.env.KESTROVA_E2E_APP), "kestrova-drag-source"), files,
    { stdio: ["ignore", "pipe", "inherit"] });
  const lines = [];
  let heard = () => {};
  createInterface({ input: child.stdout }).on("line", (line) => {
    lines.push(line);
    heard();
  });
  xdotool("search", "--sync", "--onlyvisible", "--name", "kestrova-drag-source");
  return {
    lines,
    async reported(pattern, count = 1, ms = PATIENCE_MS) {
      const deadline = Date.now() + ms;
      while (lines.filter((l) => pattern.test(l)).length < count) {
        const left = deadline - Date.now();
        if (left <= 0) throw new Error(`the drag source did not report ${pattern} ${count}×: ${JSON.stringify(lines)}`);
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, left);
          heard = () => { clearTimeout(timer); resolve(); };
        });
      }
    },
    kill: () => child.kill(),
  };
}

/**
 * Drags `files` from a new source window and releases them at (x, y) of the
 * screen, once the studio has accepted them; returns when the studio has
 * read them.
 */
export async function dropFiles(files, { x = 600, y = 400 } = {}) {
  const source = startDragSource(files);
  try {
    // Press on the source and move past the drag threshold, then over the page.
    xdotool("mousemove", "--sync", "1160", "100", "mousedown", "1");
    for (const [px, py] of [[1150, 110], [1130, 130], [900, 300], [x + 10, y + 10], [x, y]]) {
      xdotool("mousemove", "--sync", `${px}`, `${py}`);
    }
    await source.reported(/^action copy$/);
    xdotool("mouseup", "1");
    await source.reported(/^ended$/);
    assert.ok(!source.lines.some((l) => l.startsWith("failed")), `the drop failed: ${JSON.stringify(source.lines)}`);
  } finally {
    source.kill();
  }
}
