// Starts WebKitWebDriver and the studio under it; one app per suite.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Builder, By, until } from "selenium-webdriver";

const app = process.env.KESTROVA_E2E_APP;

const artifacts = process.env.KESTROVA_E2E_ARTIFACTS ?? "/tmp/kestrova-e2e";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * How long a wait on a condition (the app's start, an element, a state of the
 * page) may last before it fails: what takes a second on a quiet machine
 * takes far longer on two cores that other builds and web views share, and a
 * limit only has to catch what never comes.
 */
export const PATIENCE_MS = 90_000;

async function waitForDriver(url) {
  const deadline = Date.now() + PATIENCE_MS;
  while (Date.now() < deadline) {
    try {
      const res = await fetch(`${url}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// Where the host looks for its tools: its own folder, fixed install folders, then PATH.
const TOOL_FOLDERS = ["/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/opt/local/bin"];

/**
 * The driver's command line. With `hideTools`, the driver (and so the app it
 * starts) runs in a private mount namespace in which each of those tools, in
 * every folder the host searches, is covered by /dev/null: there it is no
 * regular file and cannot be executed, while the rest of the machine is untouched.
 */
function driverCommand(port, hideTools) {
  const driver = ["WebKitWebDriver", `--port=${port}`, "--host=127.0.0.1"];
  if (hideTools.length === 0) return driver;
  const folders = [...new Set([...TOOL_FOLDERS, ...(process.env.PATH ?? "").split(":").filter(Boolean)])];
  const covers = folders
    .flatMap((folder) => hideTools.map((tool) => join(folder, tool)))
    .filter((path) => existsSync(path))
    .map((path) => `mount --bind /dev/null '${path}'`);
  const namespace = process.getuid?.() === 0 ? ["--mount"] : ["--map-current-user", "--mount"];
  return ["unshare", ...namespace, "sh", "-ec", [...covers, 'exec "$@"'].join("; "), "sh", ...driver];
}

// The driver groups this suite started and has not ended. They share the
// suite's output, so one left behind when the runner ends a suite at its
// time limit would keep the runner waiting for that output to close: they
// end with the suite however it ends.
const driverGroups = new Set();
function endGroup(pid) {
  driverGroups.delete(pid);
  try {
    process.kill(-pid, "SIGKILL");
  } catch {
    // already gone
  }
}
process.on("exit", () => driverGroups.forEach(endGroup));
for (const [signal, number] of [["SIGTERM", 15], ["SIGINT", 2]]) {
  process.once(signal, () => process.exit(128 + number));
}
function startDriver(command, args, options) {
  const child = spawn(command, args, { ...options, stdio: ["ignore", "inherit", "inherit"], detached: true });
  driverGroups.add(child.pid);
  return child;
}

/**
 * Launches the app; `env` adds variables for the app process (e.g. XDG
 * folders); `hideTools` names executables (e.g. "ffmpeg") the app must not
 * find; `binary` runs another copy of the executable (benchmarks put stand-in
 * tools beside one).
 */
export async function launchApp({ env = {}, hideTools = [], binary = app } = {}) {
  if (!binary) throw new Error("KESTROVA_E2E_APP is not set");
  const port = await freePort();
  const [command, ...args] = driverCommand(port, hideTools);
  // A group of its own, so the app it starts can be killed with it.
  const driverProcess = startDriver(command, args, { env: { ...process.env, ...env } });
  const url = `http://127.0.0.1:${port}`;
  await waitForDriver(url);
  const driver = await new Builder()
    .usingServer(url)
    .withCapabilities({
      browserName: "kestrova-studio",
      "webkitgtk:browserOptions": { binary, args: [] },
    })
    .build();
  await driver.wait(until.elementLocated(By.css(".app-header h1")), PATIENCE_MS);
  return {
    driver,
    /** Calls a native command through the page's bridge; returns {ok, value|error}. */
    async invoke(name, args = {}) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__KESTROVA__.invoke(arguments[0], arguments[1])
           .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
        name,
        args,
      );
    },
    /** A screenshot once the page has painted its last change. */
    async screenshot(name) {
      await driver.executeAsyncScript(
        "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
      await new Promise((r) => setTimeout(r, 300));
      mkdirSync(artifacts, { recursive: true });
      const file = join(artifacts, `${name}.png`);
      writeFileSync(file, await driver.takeScreenshot(), "base64");
      return file;
    },
    /**
     * The screen at the window's smallest size and at its usual one, as
     * `<name>-<width>x<height>`; the window is left at the usual size.
     */
    async screenshotAtBothSizes(name) {
      for (const [width, height] of [[960, 620], [1280, 800]]) {
        await driver.manage().window().setRect({ x: 0, y: 0, width, height });
        await this.screenshot(`${name}-${width}x${height}`);
      }
    },
    /**
     * Ends the session; when the driver does not answer (its web process
     * crashed or hangs), the driver and the app are killed instead, so a
     * suite ends with its own failure rather than its time limit.
     */
    async quit() {
      let timer;
      const stalled = new Promise((resolve) => { timer = setTimeout(resolve, 15000); });
      try {
        await Promise.race([driver.quit().catch(() => {}), stalled]);
      } finally {
        clearTimeout(timer);
        endGroup(driverProcess.pid);
      }
    },
  };
}

/**
 * A second driver for an app already running, reached at `target`, the
 * address of its automation server (WEBKIT_INSPECTOR_SERVER in its
 * environment). WebKit ends an app's automation session when its web process
 * dies, so a test that kills one goes on through this.
 */
export async function attachToApp(target) {
  const port = await freePort();
  const driverProcess = startDriver("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1", `--target=${target}`]);
  const url = `http://127.0.0.1:${port}`;
  await waitForDriver(url);
  let timer;
  const driver = await Promise.race([
    new Builder().usingServer(url).withCapabilities({ browserName: "kestrova-studio" }).build(),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no automation session with the app at ${target}`)), PATIENCE_MS);
    }),
  ]).catch((error) => {
    endGroup(driverProcess.pid);
    throw error;
  }).finally(() => clearTimeout(timer));
  return {
    driver,
    /** Ends this driver only; the app stays with whoever started it. */
    quit() {
      endGroup(driverProcess.pid);
    },
  };
}
