// Starts WebKitWebDriver and the studio under it; one app per suite.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { mkdirSync, writeFileSync } from "node:fs";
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

async function waitForDriver(url) {
  for (let i = 0; i < 100; i++) {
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

/**
 * Launches the app; `env` adds variables for the app process (e.g. XDG
 * folders), `binary` runs another copy of the executable (benchmarks put
 * stand-in tools beside one).
 */
export async function launchApp({ env = {}, binary = app } = {}) {
  if (!binary) throw new Error("KESTROVA_E2E_APP is not set");
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "inherit", "inherit"],
  });
  const url = `http://127.0.0.1:${port}`;
  await waitForDriver(url);
  const driver = await new Builder()
    .usingServer(url)
    .withCapabilities({
      browserName: "kestrova-studio",
      "webkitgtk:browserOptions": { binary, args: [] },
    })
    .build();
  await driver.wait(until.elementLocated(By.css(".app-header h1")), 20000);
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
    async screenshot(name) {
      mkdirSync(artifacts, { recursive: true });
      const file = join(artifacts, `${name}.png`);
      writeFileSync(file, await driver.takeScreenshot(), "base64");
      return file;
    },
    async quit() {
      try {
        await driver.quit();
      } finally {
        driverProcess.kill();
      }
    },
  };
}
