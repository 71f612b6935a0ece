#!/usr/bin/env node
// The editor's response with four cameras and thousands of marks, measured
// inside the real app's page (WebKit): an action chip toggled on the first
// camera (in the mode "片段+合集" and in the several-camera compilation),
// marks loaded into a project of four videos, and the same marks loaded
// again. Each input is timed in the page from the input (a click's event time
// stamp, or the load's call) to:
//   script    React has committed the change (the goal's measure), split into
//             the input's handler and React's render;
//   layout    style and layout of what was committed, forced right after the
//             commit and timed there (the frame would do the same work later);
//   painted   the first frame with the change has been painted: the frame
//             after it has begun (editorPage.ts says why that is the mark).
//             For a load that first frame is the editor with what is in view;
//             the page notes when its own later render held the next frame
//             back, which would make the mark late, and says so;
//   settled   the last change the input brought has been painted (the rows
//             and the stretch of timeline a view adds after its first paint).
// Both marks were checked against the screen by bench/editor/screen_check.mjs.
// Each load is into a project emptied of its marks once the app has drawn
// the emptied editor (it reaches the screen well after its frames begin).
// Beside them, from outside the page, the CPU time of the web process's
// threads per input (/proc/<pid>/task/<tid>/stat, read before and after each
// block of inputs, or each load alone, from a quiet web process until it is
// quiet again (web_quiet.mjs), so work an input leaves behind counts; less
// what the same waits and readings cost around as many inputs that change
// nothing, run just before each block, so that what the web process does
// meanwhile on its own is taken off too; a difference within two clock ticks
// over the block's inputs, or within how far the measuring's own cost moves
// between blocks, is said to be not told apart from it, never given as a
// number, cpu_beyond_own.mjs): its main thread, which runs script, style,
// layout and paint (and the part of collection that is not handed to helper
// threads), and the other threads by name (the compositor, painting threads,
// the collector's helpers). WebKit offers no trace of a frame from outside, so the
// main thread's time beyond script and layout is paint, the renders after the
// first paint, collection on the main thread and the event's own handling,
// together ("rest"). A load's handler is set beside the planning it runs,
// timed alone.
//
// Usage: bench/editor/run.mjs [build-folder]        (default: build)
//   BASELINE_APP=<executable>  a copy of another build's tests/e2e/kestrova-studio-e2e;
//                              both apps run side by side and take turns block by
//                              block, swapping which goes first; prints the
//                              per-block ratios (this / baseline)
//   PAIRS=30                   chip toggles off and on again, and loads, per figure
//   BLOCKS=6                   turns the pairs are split into
//   PAINT=cpu|gl               force how WebKit paints (bench/real_app/paint_mode.mjs);
//                              by default the app runs as its users run it
// Starts the studio's end-to-end executable through the e2e harness, under
// xvfb-run and dbus-run-session when no display is set. Its videos are made
// with ffmpeg's lavfi sources: 64x36 pictures at one frame per second, as long
// as the game.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { choosePaintMode, paintSettingsOf } from "../real_app/paint_mode.mjs";
import { beyondOwn } from "./cpu_beyond_own.mjs";
import { groupSeconds, quiet, QUIET, timesNeverQuiet } from "./web_quiet.mjs";
import { bundle, CHIP, makeCameras, MANY_MARKS, MARKS, root, setUp, start, warm, WINDOW } from "./editor_app.mjs";

const build = resolve(process.argv[2] ?? join(root, "build"));

if (!process.env.DISPLAY) {
  // Room for two windows side by side: a covered window may not be painted at all.
  const screen = `-screen 0 ${2 * WINDOW.width + 40}x${WINDOW.height + 40}x24`;
  const run = spawnSync("dbus-run-session", ["--", "xvfb-run", "-a", "-s", screen, process.execPath, fileURLToPath(import.meta.url), build],
    { stdio: "inherit" });
  process.exit(run.status ?? 1);
}

const paintMode = choosePaintMode();
const pairs = Number(process.env.PAIRS ?? 30);
const blocks = Math.min(pairs, Number(process.env.BLOCKS ?? 6));
const GOALS = { toggle: 8, load: 16 };

const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const median = (xs) => {
  const s = sorted(xs);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => x.toFixed(1);
const spread = (xs) => `median ${ms(median(xs))} ms (min ${ms(Math.min(...xs))}, max ${ms(Math.max(...xs))})`;
const load = () => loadavg()[0].toFixed(1);

/** Milliseconds per input of each thread group, from its CPU seconds over n inputs. */
function perInput(seconds, n) {
  return Object.fromEntries([...seconds].map(([group, s]) => [group, (s * 1000) / n]));
}

/**
 * Runs `measure` (page code returning one Timing) n times in the side's page:
 * the timings and the CPU per input by thread, from a quiet web process until
 * it is quiet again. With `prepare` (page code, which may be empty) each
 * input is run on its own: prepared, then measured from a quiet web process
 * until it is quiet again, so what the preparation leaves the app to draw is
 * drawn before the input, as a person sees it, and is not counted.
 */
async function cpuPerInput(side, n, measure, prepare = null) {
  if (prepare === null) {
    const before = (await quiet(side)).now;
    const timings = await side.page(`
      const out = [];
      for (let i = 0; i < args[0]; i++) out.push(await (async () => { ${measure} })());
      return out;`, n);
    return { timings, cpu: perInput(groupSeconds(before, (await quiet(side)).since), n) };
  }
  const timings = [];
  const spent = new Map();
  for (let i = 0; i < n; i++) {
    if (prepare) await side.page(`${prepare}; return true;`);
    const before = (await quiet(side)).now;
    timings.push(await side.page(measure));
    for (const [group, seconds] of groupSeconds(before, (await quiet(side)).since)) spent.set(group, (spent.get(group) ?? 0) + seconds);
  }
  return { timings, cpu: perInput(spent, n) };
}

/**
 * Runs `measure` (page code returning one Timing) `count` times on each side,
 * alternating in blocks; each block's CPU per input (`busy`) beside that of
 * as many inputs that change nothing, run just before it and read the same
 * way (`own`). `prepare`: as for cpuPerInput.
 */
async function alternate(sides, count, measure, prepare = null) {
  const all = Object.fromEntries(sides.map((s) => [s.name, []]));
  const cpu = Object.fromEntries(sides.map((s) => [s.name, []]));
  const ratios = { script: [], render: [], painted: [] };
  for (let b = 0; b < blocks; b++) {
    const n = Math.round(((b + 1) * count) / blocks) - Math.round((b * count) / blocks);
    const order = b % 2 === 0 ? sides : sides.slice().reverse();
    const got = {};
    for (const side of order) {
      const idle = await cpuPerInput(side, n, `return b.timeNothing();`, prepare === null ? null : "");
      const busy = await cpuPerInput(side, n, measure, prepare);
      got[side.name] = busy.timings;
      cpu[side.name].push({ n, busy: busy.cpu, own: idle.cpu });
      for (const t of got[side.name]) t.render = t.script - t.action;
    }
    for (const side of sides) all[side.name].push(...got[side.name]);
    if (got.baseline) {
      for (const part of ["script", "render", "painted"]) {
        ratios[part].push(median(got.this.map((t) => t[part])) / Math.max(1, median(got.baseline.map((t) => t[part]))));
      }
    }
  }
  return { all, cpu, ratios };
}

const range = (xs) => [Math.min(...xs), median(xs), Math.max(...xs)].map((r) => r.toFixed(2)).join(" / ");

/** What WebKit's and Mesa's threads (named in 15 characters, often their last ones) do. */
const THREAD_ROLES = [
  [/^llvmpipe/, "Mesa's software GL: painting and compositing with GL"],
  [/^Skia(GPU|CPU)Worker/, "Skia's painting"],
  [/Compositor/, "the compositor"],
  [/^HeapHelper|Heap Collector/, "collection"],
  [/^JITWorker/, "compiling script"],
];
const role = (name) => THREAD_ROLES.find(([re]) => re.test(name))?.[1];

const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
/** Each thread group's median over the blocks' figures. */
const medianByThread = (blocks) =>
  Object.fromEntries([...new Set(blocks.flatMap((b) => Object.keys(b)))].map((k) => [k, median(blocks.map((b) => b[k] ?? 0))]));
/** A thread group's CPU per input beyond the measuring's own, block by block (cpu_beyond_own.mjs). */
const threadBeyondOwn = (blocks, thread) => beyondOwn(blocks.map((b) => ({ n: b.n, busy: b.busy[thread] ?? 0, own: b.own[thread] ?? 0 })));
const UNTOLD = "could not be told apart from the measuring's own cost";

/**
 * The figures of one input: the script time (the goal's measure), split into
 * the input's handler (the store's action: re-planning) and React's render and
 * commit; style and layout; the first painted frame and the last; and the web
 * process's CPU per input, less the measuring's own.
 */
function report(title, goal, { all, cpu, ratios }) {
  console.log(`\n${title}`);
  for (const [name, xs] of Object.entries(all)) {
    const part = (key) => xs.map((t) => t[key]);
    const goalText = goal
      ? `; goal ${goal} ms: ${(median(part("script")) / goal).toFixed(2)}x (the render alone ${(median(part("render")) / goal).toFixed(2)}x)`
      : "";
    const pad = "".padEnd(8);
    console.log(`  ${name.padEnd(8)} script  ${spread(part("script"))}${goalText}`);
    console.log(`  ${pad} handler ${spread(part("action"))}; render ${spread(part("render"))}`);
    console.log(`  ${pad} style and layout ${spread(part("layout"))}`);
    const held = xs.filter((t) => t.held).length;
    console.log(`  ${pad} input to the first painted frame ${spread(part("painted"))}` +
      (held ? `; in ${held} the page's own work held back the frame after the first, so that first frame may have reached the screen before its mark` : ""));
    console.log(`  ${pad} input to the last change painted ${spread(part("settled"))}; n=${xs.length}`);
    const blocks = cpu[name];
    const script = mean(part("script"));
    const layout = mean(part("layout"));
    const idle = Object.entries(medianByThread(blocks.map((b) => b.own))).filter(([, v]) => Math.abs(v) >= 0.5).map(([k, v]) => `${k} ${ms(v)}`);
    console.log(`  ${pad} web process CPU per input, less the measuring's own (ms, mean of each of ${blocks.length} blocks: min / median / max;` +
      ` the measuring's own, median: ${idle.length ? idle.join(", ") : "under 0.5 ms on every thread"}):`);
    const main = threadBeyondOwn(blocks, "main");
    const untoldBlocks = (x) => (x.untold ? ` (the blocks told apart; ${x.untold} of ${blocks.length} ${UNTOLD})` : "");
    if (main.median === null) {
      console.log(`  ${pad}   main thread ${UNTOLD} (within ${ms(main.noise)} ms per input)${main.told.length ? `; the blocks that stand out: ${range(main.told)}` : ""}`);
    } else {
      // The page's times are wall-clock: on a busy machine they include waits for a core, and the rest comes out too small.
      const rest = main.median - script - layout;
      console.log(`  ${pad}   main thread ${range(main.told)}${untoldBlocks(main)}; of the median of all blocks, ${ms(main.median)}: script ${ms(script)} + style and layout ${ms(layout)} (means of the page's wall-clock times)` +
        (rest >= 0
          ? ` + rest ${ms(rest)} (paint, the renders after the first paint, collection on the main thread)`
          : `, more than the thread ran: the page's times include waits for a core at this load, so the rest cannot be told`));
    }
    const threads = [...new Set(blocks.flatMap((b) => Object.keys(b.busy)))].filter((k) => k !== "main");
    const beyond = threads.map((k) => [k, threadBeyondOwn(blocks, k)]);
    const named = beyond
      .filter(([, x]) => x.median !== null && x.median >= 0.5)
      .sort((x, y) => y[1].median - x[1].median)
      .map(([k, x]) => `${k}${role(k) ? ` (${role(k)})` : ""} ${ms(x.median)}`);
    // Threads that ran noticeably while measuring, or around the inputs that change nothing, but not told apart.
    const untold = beyond
      .filter(([k, x]) => x.median === null && blocks.some((b) => (b.busy[k] ?? 0) >= 0.5 || (b.own[k] ?? 0) >= 0.5))
      .map(([k]) => k);
    console.log(`  ${pad}   other threads (median): ${named.length ? named.join(", ") : "none beyond 0.5 ms"}` +
      (untold.length ? `; ${UNTOLD}: ${untold.join(", ")}` : ""));
  }
  if (ratios.script.length) {
    console.log(`  ratio this / baseline of the medians per block (min / median / max): script ${range(ratios.script)}, ` +
      `render ${range(ratios.render)}, painted ${range(ratios.painted)}`);
  }
}

const tmp = mkdtempSync(join(tmpdir(), "kestrova-editor-bench-"));
const sides = [];
try {
  const code = bundle(join(tmp, "bundle"));
  const thisApp = join(build, "tests/e2e/kestrova-studio-e2e");
  sides.push(await start("this", thisApp, 0, code));
  if (process.env.BASELINE_APP) sides.push(await start("baseline", resolve(process.env.BASELINE_APP), WINDOW.width + 20, code));

  const [lastFew, lastMany, agent] = await sides[0].page(`return [b.lastMarkMs(args[0]), b.lastMarkMs(args[1]), navigator.userAgent];`, MARKS, MANY_MARKS);
  const cameras = makeCameras(tmp, lastFew, "2000");
  const manyCameras = makeCameras(tmp, lastMany, "8000");
  console.log(`${agent}`);
  console.log(paintMode);
  for (const side of sides) for (const pid of side.web) console.log(`${side.name}: ${paintSettingsOf(pid)}`);
  console.log(`${cpus().length} cores; load at start ${load()}; ${pairs} pairs per figure in ${blocks} blocks${sides.length > 1 ? `, alternating with ${process.env.BASELINE_APP} (order swapped every block)` : ""}`);

  for (const side of sides) await setUp(side, cameras, MARKS);
  for (const side of sides) {
    await warm(side);
    const c = await side.page(`return b.census();`);
    console.log(`${side.name}: ${c.videos} videos, ${c.clips} clips planned; ${c.elements} elements on the screen, ${c.matrixRows} matrix rows, ${c.clipBlocks} clip blocks`);
  }

  let before = load();
  const toggles = await alternate(sides, 2 * pairs, `return b.timeChipToggle(${JSON.stringify(CHIP)});`);
  report(`action chip toggled on camera A, 4 cameras x ${MARKS} marks (off and on, ${pairs} pairs), load ${before} -> ${load()}`, GOALS.toggle, toggles);

  // The several-camera compilation: cells are buttons, and a toggle also changes the interleaved list.
  for (const side of sides) await side.page(`project.getState().setOutputMode("multi_angle_merged"); await b.timeChipToggle(args[0]); await b.timeChipToggle(args[0]); return true;`, CHIP);
  before = load();
  const compilationToggles = await alternate(sides, 2 * pairs, `return b.timeChipToggle(${JSON.stringify(CHIP)});`);
  report(`the same in the several-camera compilation mode (多视角合集), load ${before} -> ${load()}`, GOALS.toggle, compilationToggles);
  for (const side of sides) await side.page(`project.getState().setOutputMode("both"); return true;`);

  before = load();
  // Each load into a project emptied of its marks, once the emptied editor is drawn.
  const loads = await alternate(sides, pairs, `return b.timeFirstLoad(${MARKS});`, `b.unload()`);
  report(`${MARKS} marks loaded into 4 cameras without marks: first render of clip preview, matrix and timeline, load ${before} -> ${load()}`, GOALS.load, loads);

  // The load's handler split: how much of it is planning, with the store, its
  // subscribers and React left out. The planning timed is the bundle's, this
  // tree's code, so it is timed in this app only.
  before = load();
  const planning = await sides[0].page(`
    const out = [];
    for (let i = 0; i < args[0]; i++) out.push(await b.timePlanning(args[1]));
    return out;`, pairs, MARKS);
  const handler = median(loads.all.this.map((t) => t.action));
  console.log(`  this     of the handler, planning alone (a fresh copy of the ${MARKS} marks, outside the store): ${spread(planning)}; ` +
    `the handler's median minus it ${ms(handler - median(planning))} ms; load ${before} -> ${load()}`);

  for (const side of sides) await setUp(side, manyCameras, MANY_MARKS);
  before = load();
  const reloads = await alternate(sides, pairs, `return b.timeReload(${MANY_MARKS});`);
  report(`the same ${MANY_MARKS} marks loaded again into 4 cameras (a fresh copy), load ${before} -> ${load()}`, null, reloads);
  if (timesNeverQuiet()) console.log(`\nthe web process was not quiet within ${QUIET.limitMs / 1000} s ${timesNeverQuiet()} times; those blocks' CPU holds what it did meanwhile`);
} finally {
  for (const side of sides) await side.app.quit();
  rmSync(tmp, { recursive: true, force: true });
}
