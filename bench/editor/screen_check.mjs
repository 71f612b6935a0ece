#!/usr/bin/env node
// A check of the editor benchmark's marks against the screen, run by hand
// once the marks are in doubt (not a test, and not part of the benchmark):
// the page can only tell when a frame began, so this reads what the virtual
// display really shows. The app runs on an Xvfb of this script's own whose
// framebuffer is a file (`-fbdir`); a worker reads the pixels of the part of
// the window where an input shows its result over and over (a pass every
// 1-2 ms) and notes each change with a hash of the picture. For each chip
// toggle and each load of marks, prepared and timed in the page as
// bench/editor/run.mjs does, it finds when the screen first changed to the
// input's result, and sets that beside the page's marks: the first painted
// frame and the last change painted. A change to another picture before it
// is counted apart (the editor emptied of its marks, should it reach the
// screen only after the load began). The page's clock is set beside this
// one by the closest of a few round trips.
//
// Usage: bench/editor/screen_check.mjs [build-folder]     (default: build)
//   N=20          inputs of each kind
//   PAINT=cpu|gl  as for run.mjs
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { choosePaintMode, paintSettingsOf } from "../real_app/paint_mode.mjs";
import { bundle, CHIP, makeCameras, MARKS, root, setUp, start, warm, WINDOW } from "./editor_app.mjs";
import { watchScreen } from "./framebuffer.mjs";
import { quiet } from "./web_quiet.mjs";

const build = resolve(process.argv[2] ?? join(root, "build"));
if (!process.env.KESTROVA_SCREEN_CHECK) {
  const run = spawnSync("dbus-run-session", ["--", process.execPath, fileURLToPath(import.meta.url), build],
    { stdio: "inherit", env: { ...process.env, KESTROVA_SCREEN_CHECK: "1" } });
  process.exit(run.status ?? 1);
}

const count = Number(process.env.N ?? 20);
// The screen is taken as still once no pass has seen it change for this long.
const STILL_MS = 500;
const STILL_LIMIT_MS = 10_000;

const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const median = (xs) => {
  const s = sorted(xs);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => x.toFixed(1);
const spread = (xs) => (xs.length ? `median ${ms(median(xs))} ms (min ${ms(Math.min(...xs))}, max ${ms(Math.max(...xs))}), n=${xs.length}` : "none");
const sleep = (t) => new Promise((r) => setTimeout(r, t));
const now = () => performance.timeOrigin + performance.now();

/** An Xvfb of its own, its screen kept in a file under `dir`; resolves to the display and the file. */
async function virtualDisplay(dir) {
  const size = `${WINDOW.width + 40}x${WINDOW.height + 40}x24`;
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", size, "-fbdir", dir, "-nolisten", "tcp"],
    { stdio: ["ignore", "inherit", "inherit", "pipe"] });
  const number = await new Promise((resolve, reject) => {
    xvfb.stdio[3].once("data", (d) => resolve(String(d).trim()));
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it gave its display`)));
  });
  return { xvfb, display: `:${number}`, screenFile: join(dir, "Xvfb_screen0") };
}

/** Waits until the screen has not changed for STILL_MS, at most STILL_LIMIT_MS; returns whether it was. */
async function still(watch) {
  for (const begun = now(); now() - begun < STILL_LIMIT_MS; await sleep(50)) {
    const changes = watch.changes();
    if (changes.length > 0 && now() - changes[changes.length - 1].at >= STILL_MS) return true;
  }
  return false;
}

/**
 * The page's clock less this process's, both on the epoch: the middle of a
 * round trip, the closest of a few.
 */
async function clockOffset(side) {
  let best = { trip: Infinity, offset: 0 };
  for (let i = 0; i < 9; i++) {
    const before = now();
    const page = await side.page(`return performance.timeOrigin + performance.now();`);
    const after = now();
    if (after - before < best.trip) best = { trip: after - before, offset: page - (before + after) / 2 };
  }
  return best;
}

// A picture a pass saw for less than this was caught while the display was
// being drawn, half old and half new: it is no picture the app showed.
const LASTING_MS = 4;

/**
 * What the screen did around one input, on the page's clock relative to the
 * input: when it first changed to the input's result, `shown` (to `result`
 * where that is known, else to any other picture than the one before); and
 * when it first changed to another picture before that, `other`.
 */
function onScreen(changes, timing, offset, result) {
  const at = timing.at - offset;
  const before = changes.findLast((c) => c.at <= at)?.picture;
  const after = changes.filter((c) => c.at > at);
  const lasting = after.filter((c, i) => (after[i + 1]?.at ?? Infinity) - c.at >= LASTING_MS);
  const changed = lasting.filter((c, i) => c.picture !== (i === 0 ? before : lasting[i - 1].picture));
  const shown = changed.find((c) => (result === null ? c.picture !== before : c.picture === result));
  if (!shown) return null;
  return { shown: shown.at - at, other: changed[0] !== shown ? changed[0].at - at : null };
}

/** The picture on the screen once it is still. */
async function stillPicture(watch) {
  if (!(await still(watch))) throw new Error(`the screen was not still within ${STILL_LIMIT_MS / 1000} s`);
  return watch.changes().at(-1).picture;
}

/**
 * The inputs and where on the screen each shows its result: the toggled
 * chip's filter, and the mark file's box, which the frame that brings the
 * loaded editor changes with it and nothing else moves (the window elsewhere
 * may still be changing from an earlier input, a player or the timeline).
 */
const INPUTS = [
  {
    kind: "chip toggle",
    code: `return b.timeChipToggle(${JSON.stringify(CHIP)});`,
    region: '.video-card:first-child [aria-label="动作筛选"]',
    empty: false,
    prepare: null,
  },
  {
    kind: `${MARKS} marks loaded into 4 cameras without marks`,
    code: `return b.timeFirstLoad(${MARKS});`,
    region: '[data-testid="marker-zone"]',
    empty: true,
    // As run.mjs prepares each load: the marks unloaded, then a quiet web process.
    prepare: `b.unload()`,
  },
];

/** Where the element `selector` is on the screen, in the screen's pixels. */
async function regionOf(side, selector) {
  const r = await side.page(`
    const el = document.querySelector(args[0]);
    if (!el) throw new Error("no element " + args[0]);
    const box = el.getBoundingClientRect();
    return { x: screenX + box.left, y: screenY + box.top, width: box.width, height: box.height, scale: devicePixelRatio };`, selector);
  if (r.scale !== 1) throw new Error(`the page is scaled ${r.scale}x; the regions are read at 1x`);
  return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
}

const paintMode = choosePaintMode();
const tmp = mkdtempSync(join(tmpdir(), "kestrova-screen-check-"));
let display;
let side;
let watch;
try {
  display = await virtualDisplay(tmp);
  process.env.DISPLAY = display.display;
  side = await start("this", join(build, "tests/e2e/kestrova-studio-e2e"), 0, bundle(join(tmp, "bundle")));
  const last = await side.page(`return b.lastMarkMs(args[0]);`, MARKS);
  await setUp(side, makeCameras(tmp, last, "2000"), MARKS);
  await warm(side);
  console.log(paintMode);
  for (const pid of side.web) console.log(paintSettingsOf(pid));
  const clock = await clockOffset(side);
  console.log(`page clock - this clock: ${ms(clock.offset)} ms (round trip ${ms(clock.trip)} ms); ${count} inputs of each kind`);

  for (const { kind, code, region, empty, prepare } of INPUTS) {
    const rect = await regionOf(side, region);
    watch = watchScreen(display.screenFile, rect, { step: 1, pauseMs: 1 });
    let result = null;
    if (empty) {
      // What the box shows with the marks loaded, which is also what it shows as a load begins.
      await side.page(`b.load(args[0]); return true;`, MARKS);
      result = await stillPicture(watch);
    }
    const before = loadavg()[0].toFixed(1);
    const rows = [];
    for (let i = 0; i < count; i++) {
      if (prepare) {
        await side.page(`${prepare}; return true;`);
        await quiet(side);
      }
      if (!(await still(watch))) console.log(`  the screen was not still within ${STILL_LIMIT_MS / 1000} s before input ${i + 1}`);
      const timing = await side.page(code);
      if (!(await still(watch))) console.log(`  the screen was not still within ${STILL_LIMIT_MS / 1000} s after input ${i + 1}`);
      const seen = onScreen(watch.changes(), timing, clock.offset, result);
      if (seen === null) console.log(`  input ${i + 1}: the screen never showed its result`);
      else rows.push({ ...seen, painted: timing.painted, settled: timing.settled, held: timing.held });
    }
    const others = rows.filter((r) => r.other !== null).map((r) => r.other);
    console.log(`\n${kind}, load ${before} -> ${loadavg()[0].toFixed(1)}`);
    console.log(`  input to the screen showing its result: ${spread(rows.map((r) => r.shown))}`);
    console.log(`  the page's first painted frame:         ${spread(rows.map((r) => r.painted))}`);
    console.log(`  the page's last change painted:         ${spread(rows.map((r) => r.settled))}`);
    console.log(`  screen - first painted frame:           ${spread(rows.map((r) => r.shown - r.painted))}`);
    console.log(`  screen - last change painted:           ${spread(rows.map((r) => r.shown - r.settled))}`);
    const held = rows.filter((r) => r.held);
    console.log(`  first painted frame held back by the page's own work: ${held.length} of ${rows.length}` +
      (held.length ? `; screen - first painted frame of those: ${spread(held.map((r) => r.shown - r.painted))}` : ""));
    if (empty) console.log(`  the emptied editor the load starts from reached the screen after the input: ${others.length ? spread(others) : "never"}`);
    console.log(`  read: ${region}, ${rect.width}x${rect.height} at ${rect.x},${rect.y}; ${watch.passes()} passes`);
    await watch.stop();
    watch = null;
  }
} finally {
  if (watch) await watch.stop();
  if (side) await side.app.quit();
  if (display) {
    // Xvfb removes its screen file as it ends.
    const ended = new Promise((r) => display.xvfb.once("exit", r));
    display.xvfb.kill();
    await ended;
  }
  rmSync(tmp, { recursive: true, force: true });
}
