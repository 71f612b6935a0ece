#!/usr/bin/env node
// Benchmark, not a test: how long a seek takes in the real app, from a click
// on the timeline to the media element's "seeked", in the single player and
// for the last of the four tiles of the camera grid. The videos (made by
// ffmpeg, a key frame every second as action cameras write them) come through
// the media server, so each seek asks it for a new byte range.
//
// Usage: bench/media_server/seek.mjs [build-folder]      (default: build)
//   BASELINE_APP=<path>  another build of tests/e2e/kestrova-studio-e2e (an
//                        older commit's, say): both apps run, alternating
//                        round by round, swapping which goes first; prints
//                        the per-round ratios (this / baseline)
//   ROUNDS=6  CLICKS=8 (per round, player and app)
//   SIZE=1280x720  SECONDS=60  BITRATE=8M: the videos; noise keeps them at
//   about the bitrate, so a player holds only part of one at a time
// Starts the studio's end-to-end executable through the e2e harness, under
// xvfb-run and dbus-run-session when no display is set, as users run it;
// PAINT=cpu or PAINT=gl forces how WebKit paints (bench/real_app/paint_mode.mjs).
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { choosePaintMode, paintSettingsOf } from "../real_app/paint_mode.mjs";
import { processesMarked, processMarker } from "../real_app/processes.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const build = resolve(process.argv[2] ?? join(root, "build"));
if (!process.env.DISPLAY) {
  const run = spawnSync("dbus-run-session", ["--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
    process.execPath, fileURLToPath(import.meta.url), build], { stdio: "inherit" });
  process.exit(run.status ?? 1);
}

const paintMode = choosePaintMode();
const rounds = Number(process.env.ROUNDS ?? 6);
const clicks = Number(process.env.CLICKS ?? 8);
const size = process.env.SIZE ?? "1280x720";
const seconds = Number(process.env.SECONDS ?? 60);
const bitrate = process.env.BITRATE ?? "8M";
const sides = [["this", process.env.KESTROVA_E2E_APP ?? join(build, "tests/e2e/kestrova-studio-e2e")]];
if (process.env.BASELINE_APP) sides.push(["baseline", resolve(process.env.BASELINE_APP)]);

const { launchApp } = await import(join(root, "tests/e2e/harness.mjs"));
const { Origin } = await import(join(root, "tests/e2e/node_modules/selenium-webdriver/index.js"));

const sorted = (xs) => xs.slice().sort((a, b) => a - b);
const median = (xs) => {
  const s = sorted(xs);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const spread = (xs, digits = 1) => `${Math.min(...xs).toFixed(digits)} / ${median(xs).toFixed(digits)} / ${Math.max(...xs).toFixed(digits)}`;
const load = () => loadavg()[0].toFixed(1);

const dir = mkdtempSync(join(tmpdir(), "kestrova-seek-bench-"));
const cams = [];
for (let i = 1; i <= 4; i++) {
  const path = join(dir, `cam${i}.mp4`);
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y",
    "-f", "lavfi", "-i", `${i % 2 ? "testsrc" : "testsrc2"}=size=${size}:rate=25:duration=${seconds}`,
    "-f", "lavfi", "-i", `sine=frequency=440:duration=${seconds}`, "-vf", "noise=alls=30:allf=t",
    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
    "-b:v", bitrate, "-maxrate", bitrate, "-bufsize", bitrate, "-c:a", "aac", "-shortest", path]);
  if (run.status !== 0) throw new Error(String(run.stderr));
  cams.push(path);
}
// Where the clicks land, in the first camera's time: spread over the file, away from its ends.
const targets = Array.from({ length: clicks }, (_, i) => Math.round((1000 + ((i * 7919) % (seconds * 1000 - 3000))) / 100) * 100);

/** One app, set up with the four cameras; measures a round of clicks in one preview mode. */
async function openApp(name, binary) {
  const marker = processMarker(`seek-${name}`);
  const env = { XDG_CACHE_HOME: join(dir, "cache"), [marker.name]: marker.value };
  const app = await launchApp({ binary, env });
  await app.driver.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
  const page = async (body, ...args) => {
    const result = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const args = Array.from(arguments).slice(0, -1);
       const t = window.__KESTROVA_AUTOMATION__;
       const project = t.stores.project, editor = t.stores.editor;
       (async () => { ${body} })().then((value) => done({ value }), (e) => done({ error: String(e && e.stack || e) }));`,
      ...args);
    if (result.error) throw new Error(result.error);
    return result.value;
  };
  const until = async (body, what, ...args) => {
    for (const start = Date.now(); ; await new Promise((r) => setTimeout(r, 50))) {
      if (await page(body, ...args)) return;
      if (Date.now() - start > 30000) throw new Error(`timed out: ${what}`);
    }
  };
  for (const path of cams) await page(`await t.addVideoFile(args[0]); return true;`, path);
  const ids = await page(`return project.getState().videos.map((v) => v.id);`);
  // The timeline shows its tracks once marks are loaded: one, near the end.
  const marks = {
    sportType: "足球", candidateHighlights: [], scoreUpdates: [], totalDots: 1,
    dotRecords: [{ id: 1, action: "射门", timestamp: new Date(1_700_000_000_000).toISOString(), recordingTimeMs: seconds * 1000 - 500 }],
  };
  await page(`
    const [ids, offsets, marks] = args;
    ids.forEach((id, i) => project.getState().setVideoTimeOffset(id, offsets[i]));
    project.getState().setMarker("/m/marks.json", "marks.json", marks);
    editor.getState().setActiveVideo(ids[0]);
    return true;`, ids, [0, 1000, -500, 2000], marks);
  // A click on a planned clip seeks to its in-point instead: keep off them.
  const free = await page(`
    const clips = project.getState().segments.filter((c) => c.sourceVideoId === args[0]);
    return args[1].filter((t) => !clips.some((c) => c.startMs - 300 <= t && t <= c.endMs + 300));`, ids[0], targets);

  /** Clicks the first camera's track at `ms` and resolves each element's delay to its "seeked". */
  async function clickSeek(ms, selector) {
    const point = await page(`
      const [ms, selector] = args;
      const v = project.getState().videos[0];
      const area = document.querySelectorAll('[data-testid="timeline-track"] .timeline-track-area')[0];
      const scroller = document.querySelector('[data-testid="timeline-scroller"]');
      const pps = editor.getState().pxPerSecond;
      const origin = Math.min(0, ...project.getState().videos.map((x) => -x.timeOffsetMs));
      const x = ((ms - v.timeOffsetMs) - origin) * pps / 1000;
      scroller.scrollLeft = Math.max(0, x - 200);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      for (let i = 0; i < 100 && [...document.querySelectorAll(selector)].some((e) => e.seeking); i++) await new Promise((r) => setTimeout(r, 20));
      const rect = area.getBoundingClientRect();
      window.__seeks = [];
      window.__clickAt = null;
      document.addEventListener("click", () => { window.__clickAt = performance.now(); }, { capture: true, once: true });
      for (const el of document.querySelectorAll(selector)) {
        const onSeeked = () => {
          if (window.__clickAt === null) return;
          window.__seeks.push(performance.now() - window.__clickAt);
          el.removeEventListener("seeked", onSeeked);
        };
        el.addEventListener("seeked", onSeeked);
      }
      return { x: rect.left + x, y: rect.top + rect.height / 2, count: document.querySelectorAll(selector).length };`, ms, selector);
    await app.driver.actions().move({ origin: Origin.VIEWPORT, x: Math.round(point.x), y: Math.round(point.y) }).click().perform();
    for (const start = Date.now(); ; await new Promise((r) => setTimeout(r, 20))) {
      const seeks = await page(`return window.__seeks;`);
      if (seeks.length >= point.count) return seeks;
      if (Date.now() - start > 10000) throw new Error(`no seeked after a click at ${ms} ms`);
    }
  }

  return {
    paint: () => (processesMarked(marker).web ?? []).map((pid) => `${name}: ${paintSettingsOf(pid)}`),
    async round(mode) {
      const selector = mode === "single" ? '[data-testid="single-video"]' : ".grid-tile video";
      await page(`editor.getState().setPlaying(false); editor.getState().setPreviewMode(args[0]); return true;`, mode);
      await until(`const v = [...document.querySelectorAll(args[0])]; return v.length === (args[1] === "single" ? 1 : 4) && v.every((e) => e.readyState >= 2 && !e.seeking);`,
        `${mode} ready`, selector, mode);
      const got = [];
      for (const ms of free) {
        got.push(Math.max(...(await clickSeek(ms, selector))));
        await new Promise((r) => setTimeout(r, 300));
      }
      return got;
    },
    quit: () => app.quit(),
  };
}

const apps = {};
try {
  for (const [name, binary] of sides) apps[name] = await openApp(name, binary);
  console.log(`${cpus().length} cores; load at start ${load()}; ${rounds} rounds of ${clicks} clicks per mode and app` +
    `${sides.length > 1 ? ", alternating with the baseline app (order swapped every round)" : ""}; videos ${size}, ${seconds} s at ${bitrate}bit/s, 25 fps, a key frame every second`);
  console.log(paintMode);
  for (const app of Object.values(apps)) for (const line of app.paint()) console.log(line);
  for (const mode of ["single", "grid"]) {
    const all = Object.fromEntries(sides.map(([name]) => [name, []]));
    const ratios = [];
    const loadBefore = load();
    for (let r = 0; r < rounds; r++) {
      const order = r % 2 === 0 ? sides : sides.slice().reverse();
      const got = {};
      for (const [name] of order) got[name] = await apps[name].round(mode);
      for (const [name] of sides) all[name].push(...got[name]);
      if (got.baseline) ratios.push(median(got.this) / median(got.baseline));
    }
    const what = mode === "single" ? "single player" : "grid, last of four tiles";
    console.log(`\n${what}: timeline click to "seeked", ms (min / median / max of ${rounds * clicks}); load ${loadBefore} -> ${load()}`);
    for (const [name] of sides) console.log(`  ${name.padEnd(8)} ${spread(all[name])}`);
    if (ratios.length) console.log(`  ratio this / baseline of the round medians (min / median / max): ${spread(ratios, 2)}`);
  }
} finally {
  for (const app of Object.values(apps)) await app.quit();
  rmSync(dir, { recursive: true, force: true });
}
