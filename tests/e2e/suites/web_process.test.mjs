import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PNG } from "pngjs";
import { By } from "selenium-webdriver";
import { xdotool } from "../drag.mjs";
import { attachToApp, launchApp, PATIENCE_MS } from "../harness.mjs";
import { automationAddressOfParent, environOf, processesMarked, processMarker } from "../app_processes.mjs";
import { makeCamera, startExport } from "../export_driver.mjs";
import { decodeQr, hasLanAddress, http1, pairingOf } from "../phone.mjs";
import { countByKind, descriptorsOf, inheritable, sharedWith } from "../shared_descriptors.mjs";

// What the studio sets for its web processes on a software GL, which the
// virtual display always is (Mesa's llvmpipe).
const SAFE_MODE = ["WEBKIT_GST_DISABLE_GL_SINK=1", "WEBKIT_SKIA_ENABLE_CPU_RENDERING=1"];
// Started as a user starts it: none of WebKit's settings in its environment.
const AS_USERS_RUN_IT = { WEBKIT_SKIA_ENABLE_CPU_RENDERING: undefined, WEBKIT_GST_DISABLE_GL_SINK: undefined };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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
 * The first element `selector` (CSS, or a locator) finds, waited for; while the
 * window changes pages (a new web process is starting) the driver may answer with errors.
 */
async function shown(driver, selector, limitMs) {
  const locator = typeof selector === "string" ? By.css(selector) : selector;
  let element;
  await driver.wait(async () => {
    try {
      // A call sent while the window changes pages may never be answered; the next one is.
      [element] = await Promise.race([driver.findElements(locator), sleep(10000).then(() => [])]);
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


let found;
/**
 * The studio's UI process and where its automation server listens, learnt
 * from its web process. Should a test before have left the window's own
 * notice, its button is pressed, so that a failure does not fail the tests after it.
 */
async function theApp() {
  found ??= await theWebProcess(marker).then((web) => ({ ui: processesMarked(marker).ui[0], address: automationAddressOfParent(web) }));
  if (webProcessesOf(marker).length === 0) pressReload(found.ui);
  await theWebProcess(marker);
  return found;
}

/**
 * Presses Enter in the studio's window: the window's own notice gives its
 * "重新加载" button the focus, and nothing else in the window reloads on
 * Enter while the web view has no page. WebDriver cannot reach a GTK
 * button, so the key goes through the display as a person's would.
 */
function pressReload(ui) {
  xdotool("windowfocus", "--sync", studioWindow(ui), "key", "Return");
}

/** The X window of the studio's UI process. */
function studioWindow(ui) {
  const windows = String(spawnSync("xdotool", ["search", "--sync", "--onlyvisible", "--pid", String(ui)],
    { timeout: PATIENCE_MS }).stdout).trim().split("\n").filter(Boolean);
  assert.equal(windows.length, 1, `the studio's visible windows: ${windows}`);
  return windows[0];
}

/** The studio again, attached anew: it shows, and a command and a native event reach it. */
async function studioWorks(address) {
  const session = await attachToApp(address);
  try {
    const title = await shown(session.driver, ".app-header h1", PATIENCE_MS);
    assert.equal(await title.getText(), "Kestrova Studio");
    const exists = await session.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.__KESTROVA__.invoke("path_exists", { path: "/" }).then(done, (e) => done(String(e)));`);
    assert.equal(exists, true);
  } finally {
    session.quit();
  }
}

/**
 * A WebDriver session on the studio: the suite's own while it lives (WebKit
 * ends it with the first web process that ends), else a new one.
 */
async function sessionOnStudio(address) {
  const alive = await Promise.race([app.driver.getTitle().then(() => true, () => false), sleep(10000).then(() => false)]);
  return alive ? { driver: app.driver, quit() {} } : attachToApp(address);
}

/** CPU ticks (1/100 s) the process has used so far. */
function cpuTicks(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]);
}

/** Waits until `count()` reaches `least`, for `what`. */
async function until(count, least, what) {
  for (const start = Date.now(); Date.now() - start < PATIENCE_MS; await sleep(50)) {
    if (count() >= least) return;
  }
  assert.fail(`${what}: ${count()} of ${least}`);
}

test("when the notice's own web process ends too, the window's own notice brings the studio back", async () => {
  const { ui, address } = await theApp();
  const studio = await theWebProcess(marker);
  process.kill(studio, "SIGKILL");
  const watching = await attachToApp(address);
  try {
    await shown(watching.driver, "main.process-ended h1", PATIENCE_MS);
  } finally {
    watching.quit();
  }
  const notice = await theWebProcess(marker);
  process.kill(notice, "SIGKILL");

  // No web process starts on its own: only the button starts the next one.
  for (const start = Date.now(); Date.now() - start < 3000; await sleep(100)) {
    // The killed one may still be listed until it is reaped.
    assert.deepEqual(webProcessesOf(marker).filter((pid) => pid !== notice), [], "a web process started without a click");
  }
  // What a person sees is drawn by GTK, out of WebDriver's reach: read from the window, at the window's
  // smallest size as well, and kept as pictures.
  const window = studioWindow(ui);
  for (const [width, height] of [[960, 620], [1280, 800]]) {
    xdotool("windowsize", "--sync", window, String(width), String(height));
    const seen = ownNoticeColours(grabWindow(window, `web-process-own-notice-${width}x${height}`));
    assert.ok(seen.ground > 0.5 && seen.button > 0.001, `the window's own notice at ${width}x${height}: ${JSON.stringify(seen)}`);
  }
  pressReload(ui);
  await studioWorks(address);
});

/** What the X window shows, as a PNG kept among the artifacts. */
function grabWindow(window, name) {
  const dir = process.env.KESTROVA_E2E_ARTIFACTS ?? "/tmp/kestrova-e2e";
  mkdirSync(dir, { recursive: true });
  const path = join(dir, `${name}.png`);
  const grab = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-window_id", window,
    "-i", process.env.DISPLAY, "-frames:v", "1", path], { timeout: PATIENCE_MS });
  assert.equal(grab.status, 0, String(grab.stderr));
  return PNG.sync.read(readFileSync(path));
}

/** Shares of the screen in the notice's dark ground (#111827) and its button's blue (#3b82f6). */
function ownNoticeColours(png) {
  const near = (i, [r, g, b]) => Math.abs(png.data[i] - r) + Math.abs(png.data[i + 1] - g) + Math.abs(png.data[i + 2] - b) < 24;
  let ground = 0;
  let button = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    if (near(i, [0x11, 0x18, 0x27])) ground++;
    else if (near(i, [0x3b, 0x82, 0xf6])) button++;
  }
  const pixels = png.width * png.height;
  return { ground: ground / pixels, button: button / pixels };
}

test("a web process that always dies at once costs one try per click: no loop, an idle window", async (t) => {
  const { ui, address } = await theApp();
  // Every web process of the app is killed as soon as it runs, as if none could start. Not
  // sooner: WebKit ends the whole app when a web process dies before it has handed over its
  // process id (the last argument names that socket, closed once done); a web process that
  // fails to start (no usable GL, say) fails later, while it sets itself up.
  const started = new Set();
  const first = await theWebProcess(marker);
  const seen = new Map();
  const running = (pid) => {
    if (!seen.has(pid)) seen.set(pid, Date.now());
    try {
      const pidSocket = readFileSync(`/proc/${pid}/cmdline`, "latin1").split("\0").filter(Boolean).at(-1);
      return !existsSync(`/proc/${pid}/fd/${pidSocket}`) || Date.now() - seen.get(pid) > 2000;
    } catch {
      return false;
    }
  };
  let killing = true;
  const killer = (async () => {
    while (killing) {
      for (const pid of webProcessesOf(marker)) {
        if (pid !== first) started.add(pid);
        if (pid !== first && !running(pid)) continue;
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // already gone
        }
      }
      await sleep(10);
    }
  })();
  try {
    // The studio's end brings the notice page, whose process dies too.
    await until(() => started.size, 1, "the notice page's web process");
    /** Over 3 s without a click: no web process starts and the UI process idles. */
    const quiet = async (what) => {
      await sleep(1000);
      const before = started.size;
      const ticks = cpuTicks(ui);
      const from = Date.now();
      await sleep(3000);
      const used = (cpuTicks(ui) - ticks) / ((Date.now() - from) / 10);
      t.diagnostic(`${what}: ${started.size} web processes started so far; the UI process used ${(used * 100).toFixed(1)} % of a core over 3 s`);
      assert.equal(started.size, before, `${what}: web processes started without a click`);
      // A loop spins a core; the window waiting for a click uses next to none.
      assert.ok(used < 0.25, `${what}: the UI process used ${Math.round(used * 100)} % of a core`);
    };
    await quiet("after the notice page's process died");
    for (let click = 1; click <= 2; click++) {
      const before = started.size;
      pressReload(ui);
      await until(() => started.size, before + 1, `the web process of click ${click}`);
      await quiet(`after click ${click}`);
      // One per click; two only if the studio had committed before the kill
      // (a loaded machine), when its end rightly brings the notice page once.
      assert.ok(started.size - before <= 2, `click ${click} started ${started.size - before} web processes`);
    }
  } finally {
    killing = false;
    await killer;
  }
  pressReload(ui);
  await studioWorks(address);
});

/** Opens "从手机接收" in the page that `driver` drives; answers the pairing a phone would scan. */
async function openReceiver(driver) {
  await driver.executeScript("window.__KESTROVA_AUTOMATION__.stores.view.getState().setView('library');");
  await (await shown(driver, "button.transfer-open", PATIENCE_MS)).click();
  if (hasLanAddress()) {
    const image = await shown(driver, 'img[alt="接收二维码"]', PATIENCE_MS);
    return pairingOf(decodeQr(await image.getAttribute("src")));
  }
  await shown(driver, ".transfer-dialog", PATIENCE_MS);
  // No network address: no QR code; the running receiver's information comes from the command itself.
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__KESTROVA__.invoke("start_transfer_receiver").then(done, (e) => done(String(e)));`);
}

test("the phone receiver stops with the page that opened it; the reloaded page starts a fresh one", async () => {
  const { address } = await theApp();
  const refuses = async (port) => {
    // Only a refused connection counts: a slow answer proves nothing either way.
    for (const start = Date.now(); Date.now() - start < PATIENCE_MS; await sleep(100)) {
      try {
        await fetch(`http://127.0.0.1:${port}/v1/complete`, { method: "POST", signal: AbortSignal.timeout(1000) });
      } catch (e) {
        if (e.cause?.code === "ECONNREFUSED") return true;
      }
    }
    return false;
  };

  let session = await sessionOnStudio(address);
  let old;
  try {
    old = await openReceiver(session.driver);
    assert.equal((await http1(old.port, "POST", "/v1/session", { json: { token: old.token } })).protocol, "kestrova-link/v1");
  } finally {
    session.quit();
  }
  process.kill(await theWebProcess(marker), "SIGKILL");
  assert.ok(await refuses(old.port), "the receiver still accepts connections after its page's process ended");

  session = await attachToApp(address);
  try {
    const { driver } = session;
    await (await shown(driver, "main.process-ended a.reload", PATIENCE_MS)).click();
    await shown(driver, ".app-header h1", PATIENCE_MS);
    assert.equal((await driver.findElements(By.css(".transfer-dialog"))).length, 0);
    assert.ok(await refuses(old.port), "the old receiver came back with the reloaded page");

    const fresh = await openReceiver(driver);
    assert.notEqual(fresh.token, old.token);
    assert.equal((await http1(fresh.port, "POST", "/v1/session", { json: { token: fresh.token } })).protocol,
      "kestrova-link/v1");
    await (await shown(driver, By.xpath("//div[@role='dialog']//button[text()='关闭']"), PATIENCE_MS)).click();
    assert.ok(await refuses(fresh.port), "the fresh receiver still accepts connections after its dialog closed");
  } finally {
    session.quit();
  }
});

/** The processes `parent` started, by their command name. */
function childrenNamed(parent, name) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      if (comm === name && Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === parent) found.push(Number(entry));
    } catch {
      // gone
    }
  }
  return found;
}

/** Waits until `check()` answers something truthy, for `what`; answers that. */
async function waitFor(check, what) {
  for (const start = Date.now(); Date.now() - start < PATIENCE_MS; await sleep(100)) {
    const seen = check();
    if (seen) return seen;
  }
  assert.fail(`waited ${PATIENCE_MS} ms for ${what}`);
}

/**
 * Asks the media server for the whole file at `url` like a player, and reads
 * no further than the first bytes: the studio goes on serving it, its
 * connection open, until the socket is destroyed.
 */
async function holdMediaConnection(url) {
  const { hostname, port, pathname } = new URL(url);
  const socket = connect(Number(port), hostname);
  socket.on("error", () => {});
  await once(socket, "connect");
  socket.write(`GET ${pathname} HTTP/1.1\r\nHost: ${hostname}:${port}\r\n\r\n`);
  const [first] = await once(socket, "data");
  socket.pause();
  assert.match(String(first), /^HTTP\/1\.1 200 /);
  return socket;
}

/** The phone's upload of `body`, sent up to its middle: it stays under way until the request is destroyed. */
async function startUpload({ port, token }, body) {
  const sha256 = createHash("sha256").update(body).digest("hex");
  await http1(port, "POST", "/v1/session", { json: { token } });
  await http1(port, "POST", "/v1/manifest", { token, json: { files: [
    { id: "held-1", kind: "video", file_uuid: "rec-held", name: "held.mp4", size: body.length, sha256 },
  ] } });
  const upload = request({ host: "127.0.0.1", port, method: "PUT", path: "/v1/file/held-1?offset=0",
    headers: { "x-kest-token": token, "content-length": body.length } });
  upload.on("error", () => {});
  upload.write(body.subarray(0, body.length >> 1));
  return upload;
}

/** What the studio holds open for the work under way, checked before each comparison. */
function busyWith(ui, mediaPort, receiverPort) {
  const held = descriptorsOf(ui);
  return {
    mediaConnection: held.some((d) => d.kind === `tcp connection :${mediaPort}`),
    receiverListener: held.some((d) => d.kind === `tcp listener :${receiverPort}`),
    partFile: held.some((d) => d.target.endsWith(".part")),
    export: childrenNamed(ui, "ffmpeg").length > 0,
  };
}

test("a network process and a web process started while the studio is busy hold none of its descriptors", async (t) => {
  const { ui, address } = await theApp();
  const dir = mkdtempSync(join(tmpdir(), "kestrova-descriptors-e2e-"));
  const held = [];
  let session;
  try {
    const video = makeCamera(dir, "served.mp4", { size: "1280x720", rate: 30, seconds: 60 });
    session = await sessionOnStudio(address);
    const { driver } = session;
    // A video being served to the page, and to a player of the test's own that stops reading.
    const url = await driver.executeAsyncScript(`
      const [path, done] = arguments;
      window.__KESTROVA__.invoke("allow_media_path", { path }).then(() => window.__KESTROVA__.mediaBase())
        .then((base) => done(base + encodeURIComponent(path)), (e) => done(String(e)));`, video);
    assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\//);
    const mediaPort = Number(new URL(url).port);
    await driver.executeScript(`
      const player = Object.assign(document.createElement("video"), { muted: true, preload: "auto", src: arguments[0] });
      document.body.appendChild(player);`, url);
    held.push(await holdMediaConnection(url));
    // The receiver open, with an upload under way.
    const pairing = await openReceiver(driver);
    held.push(await startUpload(pairing, readFileSync(video)));
    const busy = () => busyWith(ui, mediaPort, pairing.port);
    await waitFor(() => busy().partFile, "the studio to hold the upload's .part file");
    // An export writing.
    await startExport(session, "single", {
      cameras: [{ id: "a", path: video, speed: 0.5 }],
      clips: [{ cam: "a", dot: 1, startMs: 0, endMs: 60_000 }],
      mode: "clips",
    });
    await waitFor(() => busy().export, "the export's ffmpeg");
    // Stopped where it is, it is still writing when the processes are compared, however fast the machine.
    for (const job of childrenNamed(ui, "ffmpeg")) process.kill(job, "SIGSTOP");
    t.diagnostic(`the studio's descriptors a started process would inherit: ${JSON.stringify(countByKind(inheritable(ui)))}`);

    /**
     * Compares the process with the studio, the studio still busy with all three. The receiver
     * listens while its page lives (`pageLives`); an upload under way goes on without it.
     */
    const compare = (role, pid, pageLives) => {
      const { receiverListener, ...work } = busy();
      assert.deepEqual(work, { mediaConnection: true, partFile: true, export: true },
        `the studio is no longer busy when its ${role} process is compared`);
      if (pageLives) assert.ok(receiverListener, `the receiver no longer listens when the ${role} process is compared`);
      const shared = sharedWith(ui, pid);
      t.diagnostic(`the ${role} process shares with the studio: ${JSON.stringify(countByKind(shared))}`);
      assert.deepEqual(shared.filter((d) => !d.onPurpose && !d.libraryOpened), [],
        `the ${role} process holds the studio's descriptors`);
    };

    // A new network process: WebKit starts the next one when the page next needs it. The
    // automation session ends with the old one.
    const [network] = processesMarked(marker).network;
    process.kill(network, "SIGKILL");
    session.quit();
    session = await attachToApp(address);
    await session.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      localStorage.setItem("kestrova-e2e-touch", String(Date.now()));
      fetch(arguments[0], { headers: { Range: "bytes=0-0" } }).then(() => done(), () => done());`, url);
    const fresh = await waitFor(() => (processesMarked(marker).network ?? []).find((pid) => pid !== network),
      "a new network process");
    compare("network", fresh, true);

    // A new web process: the one the window starts for its notice when the studio's ends.
    const studio = await theWebProcess(marker);
    process.kill(studio, "SIGKILL");
    const notice = await waitFor(() => webProcessesOf(marker).find((pid) => pid !== studio), "the notice's web process");
    compare("web", notice, false);
  } finally {
    for (const h of held) h.destroy();
    session?.quit();
    for (const job of childrenNamed(ui, "ffmpeg")) process.kill(job, "SIGKILL");
    rmSync(dir, { recursive: true, force: true });
  }
  const again = await attachToApp(address);
  try {
    await (await shown(again.driver, "main.process-ended a.reload", PATIENCE_MS)).click();
  } finally {
    again.quit();
  }
  await studioWorks(address);
});
