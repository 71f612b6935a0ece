// Only the application page itself may reach the native commands: a frame
// inside it, of the page's origin or any other, gets no road to the host.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { launchApp } from "../harness.mjs";

let app;
let dir;
before(async () => {
  app = await launchApp();
  dir = mkdtempSync(join(tmpdir(), "kestrova-e2e-frames-"));
});
after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/** Adds an iframe with the given attributes to the page and waits until its document has loaded. */
async function addFrame(id, attributes = {}) {
  await app.driver.executeAsyncScript(
    `const [id, attributes, done] = arguments;
     const frame = document.createElement("iframe");
     frame.id = id;
     for (const [name, value] of Object.entries(attributes)) frame.setAttribute(name, value);
     frame.addEventListener("load", () => done(), { once: true });
     document.body.appendChild(frame);`,
    id,
    attributes,
  );
  return app.driver.findElement(By.id(id));
}

/**
 * From inside the frame, every way a frame could post to the command handler:
 * the handler of its own window in the page's world, and the bridge object.
 * Each try reports "answered <reply>", "refused <error>", "no handler" or
 * "no answer" when nothing came back in time.
 */
async function tryFromFrame(frame, dirPath) {
  await app.driver.switchTo().frame(frame);
  try {
    return await app.driver.executeAsyncScript(
      `const [dirPath, done] = arguments;
       const call = JSON.stringify({ name: "create_dir", args: { dirPath } });
       const attempt = (post) => {
         let sent;
         try { sent = post(); } catch (e) { return Promise.resolve("refused " + e); }
         if (!sent) return Promise.resolve("no handler");
         const late = new Promise((resolve) => setTimeout(() => resolve("no answer"), 1500));
         return Promise.race([Promise.resolve(sent).then((r) => "answered " + r, (e) => "refused " + e), late]);
       };
       const handler = () => window.webkit?.messageHandlers?.kestrova;
       Promise.all([
         attempt(() => handler() && handler().postMessage(call)),
         attempt(() => window.__KESTROVA__ && window.__KESTROVA__.invoke("create_dir", { dirPath })),
       ]).then(done);`,
      dirPath,
    );
  } finally {
    await app.driver.switchTo().defaultContent();
  }
}

function assertUnreached(outcomes, dirPath) {
  for (const outcome of outcomes) assert.doesNotMatch(outcome, /^answered/);
  assert.equal(existsSync(dirPath), false, "the host ran a command sent by a frame");
}

test("a frame of the page's own origin cannot call the host", async () => {
  const frame = await addFrame("same-origin-frame");
  const target = join(dir, "same-origin");
  assertUnreached(await tryFromFrame(frame, target), target);
  assert.deepEqual(await app.invoke("path_exists", { path: dir }), { ok: true, value: true });
});

test("a frame of another origin cannot call the host", async () => {
  // A sandbox without allow-same-origin gives the frame an opaque origin of its own.
  const frame = await addFrame("other-origin-frame", { sandbox: "allow-scripts", src: "/framed" });
  assert.equal(
    await app.driver.executeScript('return document.getElementById("other-origin-frame").contentDocument'),
    null,
    "the sandboxed frame must not share the page's origin",
  );
  const target = join(dir, "other-origin");
  assertUnreached(await tryFromFrame(frame, target), target);
});

test("the page itself still calls the host while frames are present", async () => {
  const target = join(dir, "from-page");
  assert.deepEqual(await app.invoke("create_dir", { dirPath: target }), { ok: true, value: target });
  assert.equal(existsSync(target), true);
  assert.deepEqual(await app.invoke("Create_dir", {}), { ok: false, error: "command Create_dir not found" });
});

test("native events still reach the page's listeners", async () => {
  const payload = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const stop = window.__KESTROVA__.listen("e2e://heartbeat", (e) => { stop(); done(e.payload); });
  `);
  assert.ok(Number.isInteger(payload.beat) && payload.beat > 0);
});
