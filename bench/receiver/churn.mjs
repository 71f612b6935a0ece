#!/usr/bin/env node
// Benchmark, not a test: bench/receiver/churn.sh against the real app's
// receiver instead of the driver. Starts the studio's end-to-end executable
// through the e2e harness (under xvfb-run and dbus-run-session when no
// display is set), starts its receiver through the command the transfer
// dialog calls, runs churn.sh against that port and token, and quits.
//
// Usage: bench/receiver/churn.mjs [build-folder]      (default: build)
//   KESTROVA_E2E_APP=<path>  another build of tests/e2e/kestrova-studio-e2e
//   TRIES, DELAYS: passed on to churn.sh
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const build = resolve(process.argv[2] ?? join(root, "build"));
if (!process.env.DISPLAY) {
  const run = spawnSync("dbus-run-session", ["--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
    process.execPath, fileURLToPath(import.meta.url), build], { stdio: "inherit" });
  process.exit(run.status ?? 1);
}

const { launchApp } = await import(join(root, "tests/e2e/harness.mjs"));
const binary = process.env.KESTROVA_E2E_APP ?? join(build, "tests/e2e/kestrova-studio-e2e");
const dir = mkdtempSync(join(tmpdir(), "kestrova-churn-bench-"));
let app;
let status = 1;
try {
  // Painted as in the end-to-end suites (tests/e2e/run-e2e.sh says why).
  app = await launchApp({ binary, env: { XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache"),
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1", WEBKIT_GST_DISABLE_GL_SINK: "1" } });
  const started = await app.invoke("start_transfer_receiver");
  if (!started.ok) throw new Error(started.error);
  const { port, token } = started.value;
  console.log(`real app: ${binary}`);
  const run = spawnSync("bash", [join(here, "churn.sh"), join(dir, "work")], {
    stdio: "inherit", env: { ...process.env, PORT: String(port), TOKEN: token },
  });
  status = run.status ?? 1;
} finally {
  await app?.quit();
  rmSync(dir, { recursive: true, force: true });
}
process.exit(status);
