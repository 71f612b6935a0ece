import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, statSync } from "node:fs";
import { By } from "selenium-webdriver";
import { launchApp } from "../harness.mjs";

let app;
before(async () => {
  app = await launchApp();
});
after(async () => {
  await app?.quit();
});

test("the window shows the page header", async () => {
  const title = await app.driver.findElement(By.css(".app-header h1")).getText();
  const subtitle = await app.driver.findElement(By.css(".app-subtitle")).getText();
  assert.equal(title, "Kestrova Studio");
  assert.equal(subtitle, "视频打点剪辑");
  assert.equal(await app.driver.getTitle(), "Kestrova Studio");
});

test("commands travel through the real bridge", async () => {
  assert.deepEqual(await app.invoke("path_exists", { path: "/" }), { ok: true, value: true });
  assert.deepEqual(await app.invoke("path_exists", { path: "/no/such/path" }), { ok: true, value: false });
  assert.deepEqual(await app.invoke("Path_exists", { path: "/" }), { ok: false, error: "command Path_exists not found" });
  assert.deepEqual(await app.invoke("delete_path", { path: "/tmp" }), {
    ok: false,
    error: "command delete_path missing required key recursive",
  });
});

test("native events reach page listeners", async () => {
  const payload = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const stop = window.__KESTROVA__.listen("e2e://heartbeat", (e) => { stop(); done(e.payload); });
  `);
  assert.ok(Number.isInteger(payload.beat) && payload.beat > 0);
});

test("the page's folders follow the XDG rules", async () => {
  const dir = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__KESTROVA__.appDataDir().then(done, (e) => done("error: " + e));
  `);
  assert.match(dir, /\/com\.kestrova\.studio$/);
});

test("the content security policy blocks inline script", async () => {
  // An inline script runs as it is inserted, if at all; the policy's report
  // of the block says when that moment has passed.
  const outcome = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__inlineRan = false;
    document.addEventListener("securitypolicyviolation",
      (e) => done({ ran: window.__inlineRan, blocked: e.effectiveDirective }), { once: true });
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true";
    document.body.appendChild(s);
    if (window.__inlineRan) done({ ran: true });
  `);
  assert.deepEqual(outcome, { ran: false, blocked: "script-src-elem" });
});

test("a screenshot of the window is saved", async () => {
  const file = await app.screenshot("smoke");
  assert.ok(existsSync(file) && statSync(file).size > 1000);
});
