import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { attachToApp, launchApp } from "../harness.mjs";
import { automationAddressOfParent, environOf, processesMarked, processMarker } from "../app_processes.mjs";

// What the studio sets for its web processes on a software GL, which the
// virtual display always is (Mesa's llvmpipe).
const SAFE_MODE = ["WEBKIT_GST_DISABLE_GL_SINK=1", "WEBKIT_SKIA_ENABLE_CPU_RENDERING=1"];
// Started as a user starts it: none of WebKit's settings in its environment.
const AS_USERS_RUN_IT = { WEBKIT_SKIA_ENABLE_CPU_RENDERING: undefined, WEBKIT_GST_DISABLE_GL_SINK: undefined };

const marker = processMarker("web-process");
let app;
before(async () => {
  app = await launchApp({ env: { ...AS_USERS_RUN_IT, [marker.name]: marker.value } });
});
after(async () => {
  await app?.quit();
});

const webProcessesOf = (marker) => processesMarked(marker).web ?? [];

/** The one web process of the app started with `which`, waited for (a new one is starting). */
async function theWebProcess(which) {
  for (let i = 0; i < 600; i++) {
    const pids = webProcessesOf(which);
    if (pids.length === 1) return pids[0];
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no single web process for ${which.text}: ${webProcessesOf(which)}`);
}

function webkitSettings(pid) {
  const names = Object.keys(AS_USERS_RUN_IT);
  return environOf(pid).filter((entry) => names.includes(entry.split("=")[0])).sort();
}

test("on a software GL the web process paints with the CPU and hands video over without GL", async () => {
  assert.deepEqual(webkitSettings(await theWebProcess(marker)), SAFE_MODE);
});

test("a setting the user gave keeps its value; the other is still set", async () => {
  const own = processMarker("web-process-own");
  const forced = await launchApp({
    env: { ...AS_USERS_RUN_IT, WEBKIT_SKIA_ENABLE_CPU_RENDERING: "0", [own.name]: own.value },
  });
  try {
    assert.deepEqual(webkitSettings(await theWebProcess(own)), [
      "WEBKIT_GST_DISABLE_GL_SINK=1",
      "WEBKIT_SKIA_ENABLE_CPU_RENDERING=0",
    ]);
  } finally {
    await forced.quit();
  }
});

/**
 * The first element `selector` finds, waited for; while the window changes
 * pages (a new web process is starting) the driver may answer with errors.
 */
async function shown(driver, selector, limitMs) {
  let element;
  await driver.wait(async () => {
    try {
      [element] = await driver.findElements(By.css(selector));
    } catch {
      element = undefined;
    }
    return element !== undefined;
  }, limitMs, `nothing shows ${selector}`);
  return element;
}

test("a web process that ends says so in Chinese, and 重新加载 brings the studio back", async () => {
  const ended = await theWebProcess(marker);
  const address = automationAddressOfParent(ended);
  process.kill(ended, "SIGKILL");

  const again = await attachToApp(address);
  try {
    const { driver } = again;
    const heading = await shown(driver, "main.process-ended h1", 60000);
    assert.equal(await heading.getText(), "页面进程意外退出。");
    assert.match(await driver.findElement(By.css("main.process-ended p")).getText(), /未保存的工作.*已丢失/);
    // What a person sees in place of the studio, kept for a look.
    const artifacts = process.env.KESTROVA_E2E_ARTIFACTS;
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(join(artifacts, "web-process-ended.png"), await driver.takeScreenshot(), "base64");
    await driver.findElement(By.linkText("重新加载")).click();

    const title = await shown(driver, ".app-header h1", 60000);
    assert.equal(await title.getText(), "Kestrova Studio");
    // Commands and native events reach the new page.
    const answers = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const k = window.__KESTROVA__;
      const stop = k.listen("e2e://heartbeat", (e) => {
        stop();
        k.invoke("path_exists", { path: "/" }).then((exists) => done({ beat: e.payload.beat, exists }), String);
      });
    `);
    assert.ok(answers.beat > 0);
    assert.equal(answers.exists, true);
    // The new web process runs in the same mode.
    const fresh = await theWebProcess(marker);
    assert.notEqual(fresh, ended);
    assert.deepEqual(webkitSettings(fresh), SAFE_MODE);
  } finally {
    again.quit();
  }
});
