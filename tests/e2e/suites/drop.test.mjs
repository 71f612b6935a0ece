// Files dragged from another application onto the window reach the page as
// drag-and-drop events with their paths, and the window stays on the page.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startDragSource, xdotool } from "../drag.mjs";
import { launchApp, PATIENCE_MS } from "../harness.mjs";

let app;
let source;
let dir;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-drop-e2e-"));
  app = await launchApp();
  await app.driver.executeScript(`
    window.__drops = [];
    window.__KESTROVA__.listen("kestrova://drag-drop", (e) => window.__drops.push(e.payload));
  `);
});

after(async () => {
  source?.kill();
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/** Waits until the page has heard a payload of `type` beyond the first `seen`. */
async function heard(type, seen = 0) {
  try {
    return await app.driver.wait(async () => {
      const match = (await app.driver.executeScript("return window.__drops")).filter((d) => d.type === type);
      return match.length > seen && match[seen];
    }, PATIENCE_MS);
  } catch {
    throw new Error(`the page heard no "${type}": ${JSON.stringify(await app.driver.executeScript("return window.__drops"))}`);
  }
}

test("a drag from a file manager reaches the page as enter, over, leave and drop", async () => {
  const files = [join(dir, "比赛 A.mp4"), join(dir, "marks.kest")];
  for (const f of files) writeFileSync(f, "x");
  source = startDragSource(files);

  // Press on the source and move past the drag threshold, then over the page.
  xdotool("mousemove", "--sync", "1160", "100", "mousedown", "1");
  for (const [x, y] of [[1150, 110], [1130, 130], [900, 300], [600, 400]]) xdotool("mousemove", "--sync", `${x}`, `${y}`);
  const enter = await heard("enter");
  assert.deepEqual(enter.paths, files);
  assert.equal(typeof enter.position.x, "number");

  xdotool("mousemove", "--sync", "620", "420");
  const over = await heard("over");
  assert.deepEqual(Object.keys(over).sort(), ["position", "type"]);

  // Back over the source window: the pointer has left the page.
  xdotool("mousemove", "--sync", "1160", "100");
  assert.deepEqual(await heard("leave"), { type: "leave" });

  xdotool("mousemove", "--sync", "600", "400");
  await heard("enter", 1);
  // Released before the studio's acceptance reached the source, the drag would be cancelled.
  await source.reported(/^action copy$/, 2);
  xdotool("mouseup", "1");
  const drop = await heard("drop");
  assert.deepEqual(drop.paths, files);
  assert.deepEqual(drop.position, { x: 600, y: 400 });

  const types = (await app.driver.executeScript("return window.__drops")).map((d) => d.type);
  assert.equal(types.filter((t) => t === "leave").length, 1, `no leave around the drop: ${types}`);
  assert.match(await app.driver.getCurrentUrl(), /^kestrova:\/\/localhost\//);
});
