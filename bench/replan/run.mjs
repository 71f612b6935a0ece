#!/usr/bin/env node
// Re-plan timings inside the real app's web view (WebKit's JavaScript engine),
// where the page runs; `npm run bench` in ui/ gives the Node figures.
//
// Usage: bench/replan/run.mjs [build-folder]      (default: build)
//   BASELINE=<git revision>  also bundle the model of that revision and
//                            alternate it with the working tree's, block by
//                            block, swapping which goes first; prints the
//                            per-block ratios (this / baseline)
//   BLOCKS=12                timed blocks per size and side (one more warms up)
//   SIZES=500,2000,8000      mark counts
//   EDITS=pre-seconds,marks  what each re-plan answers: one camera's
//                            pre-seconds (a keystroke on a video card), or the
//                            same marks loaded again (every camera re-plans)
//   ENGINE=node              run the same bundles in this Node process instead
// Starts the studio's end-to-end executable through the e2e harness, under
// xvfb-run and dbus-run-session when no display is set.
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, symlinkSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const build = resolve(process.argv[2] ?? join(root, "build"));

const inNode = process.env.ENGINE === "node";
if (!inNode && !process.env.DISPLAY) {
  const run = spawnSync("dbus-run-session", ["--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
    process.execPath, fileURLToPath(import.meta.url), build], { stdio: "inherit" });
  process.exit(run.status ?? 1);
}

const baseline = process.env.BASELINE;
const blocks = Number(process.env.BLOCKS ?? 12);
const sizes = (process.env.SIZES ?? "500,2000,8000").split(",").map(Number);
const edits = (process.env.EDITS ?? "pre-seconds,marks").split(",");
// About half a second of re-plans per block at the old speed.
const perBlock = (n) => Math.max(20, Math.round(200_000 / n));

/** Bundles ui/bench/replanPage.ts against the model in `ui` into one script. */
function bundle(ui, out) {
  execFileSync(join(root, "ui/node_modules/.bin/vite"), ["build", "--config", join(ui, "bench/webkit.vite.config.ts")],
    { cwd: ui, env: { ...process.env, KESTROVA_BENCH_OUT: out }, stdio: ["ignore", "inherit", "inherit"] });
  return readFileSync(join(out, "replan.js"), "utf8");
}

/** The working tree's benchmark files over the model of `rev`. */
function baselineTree(rev, tmp) {
  const ui = join(tmp, "ui");
  execFileSync("sh", ["-c", `git -C "$1" archive "$2" ui/src | tar -x -C "$3"`, "sh", root, rev, tmp]);
  cpSync(join(root, "ui/bench"), join(ui, "bench"), { recursive: true });
  cpSync(join(root, "ui/package.json"), join(ui, "package.json"));
  symlinkSync(join(root, "ui/node_modules"), join(ui, "node_modules"));
  return ui;
}

const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const quantile = (xs, q) => {
  const s = sorted(xs);
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)];
};
const median = (xs) => quantile(xs, 0.5);
const spread = (xs) => `${Math.min(...xs).toFixed(2)} / ${median(xs).toFixed(2)} / ${Math.max(...xs).toFixed(2)}`;
const load = () => loadavg()[0].toFixed(1);

/** Runs scripts in Node or in the app's page. */
async function engine() {
  if (inNode) {
    return {
      run: async (code, ...args) => new Function(code)(...args),
      quit: async () => {},
      name: `Node ${process.version}`,
    };
  }
  process.env.KESTROVA_E2E_APP ??= join(build, "tests/e2e/kestrova-studio-e2e");
  const { launchApp } = await import(join(root, "tests/e2e/harness.mjs"));
  const app = await launchApp();
  await app.driver.manage().setTimeouts({ script: 600_000 });
  return { run: (code, ...args) => app.driver.executeScript(code, ...args), quit: () => app.quit(), name: "the app's web view" };
}

const tmp = mkdtempSync(join(tmpdir(), "kestrova-replan-"));
let js;
try {
  const sides = [["this", bundle(join(root, "ui"), join(tmp, "this"))]];
  if (baseline) sides.push(["baseline", bundle(baselineTree(baseline, tmp), join(tmp, "baseline"))]);
  js = await engine();
  for (const [name, code] of sides) {
    await js.run(`${code}\n;globalThis[arguments[0]] = KestrovaReplanBench;`, `__replan_${name}`);
  }
  const timeIn = (name, n, count, edit) =>
    js.run(`return globalThis[arguments[0]].time(arguments[1], arguments[2], arguments[3]);`, `__replan_${name}`, n, count, edit);

  const resolution = await js.run(`
    let least = Infinity, t = performance.now();
    for (let i = 0; i < 1e6; i++) { const u = performance.now(); if (u > t) { least = Math.min(least, u - t); t = u; } }
    return least;`);
  console.log(`${js.name}: clock step ${(resolution * 1000).toFixed(0)} us; ${cpus().length} cores; load at start ${load()}`);
  console.log(`${blocks} blocks per size and side${baseline ? `, alternating with ${baseline} (order swapped every block)` : ""}`);
  for (const edit of edits) for (const n of sizes) {
    const count = perBlock(n);
    const all = Object.fromEntries(sides.map(([name]) => [name, []]));
    const ratios = { median: [], p99: [] };
    for (const [name] of sides) await timeIn(name, n, count, edit); // builds the project, warms the engine
    const loadBefore = load();
    for (let b = 0; b < blocks; b++) {
      const order = b % 2 === 0 ? sides : sides.slice().reverse();
      const got = {};
      for (const [name] of order) got[name] = await timeIn(name, n, count, edit);
      for (const [name] of sides) all[name].push(...got[name]);
      if (baseline) {
        ratios.median.push(median(got.this) / median(got.baseline));
        ratios.p99.push(quantile(got.this, 0.99) / quantile(got.baseline, 0.99));
      }
    }
    console.log(`\n${edit} edit, ${n} marks, 4 cameras: ${blocks} x ${count} re-plans per side, load ${loadBefore} -> ${load()}`);
    for (const [name] of sides) {
      const xs = all[name];
      console.log(`  ${name.padEnd(8)} median ${median(xs).toFixed(2)} ms  p99 ${quantile(xs, 0.99).toFixed(2)} ms  max ${Math.max(...xs).toFixed(2)} ms`);
    }
    if (baseline) {
      console.log(`  ratio this / baseline per block (min / median / max): median ${spread(ratios.median)}, p99 ${spread(ratios.p99)}`);
    }
  }
} finally {
  await js?.quit();
  rmSync(tmp, { recursive: true, force: true });
}
