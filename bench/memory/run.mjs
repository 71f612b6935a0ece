#!/usr/bin/env node
// Memory given back: the app's proportional set size (PSS) before any video
// was opened, with 20 videos in the project, and once they are all removed
// again, over a few cycles. The UI process, WebKit's web process and its
// network process are measured apart, so a growth shows whose it is.
//
// Usage: bench/memory/run.mjs [build-folder]      (default: build)
//   CYCLES=3      add-and-remove cycles
//   VIDEOS=20     videos added per cycle
//   SETTLE=8      seconds to wait before each measurement
//   VISIT=1       make each video the active one in turn and let it load, as
//                 a person looking through the cameras does (0: only the
//                 first video, the one that becomes active, loads)
//   PLAY=2        seconds the active video plays before the removal
//   KESTROVA_E2E_APP=<executable>   measure another build of the e2e
//                 executable (e.g. one of an earlier revision, copied aside,
//                 with the folder web-extensions beside it if it has one)
//   SMAPS=<dir>   also keep each process's /proc/<pid>/smaps at every
//                 measurement there, to see which mappings grew
// PSS counts a shared library's pages in part to every process that maps it,
// so other programs starting and ending move it; the anonymous part
// (Pss_Anon: heaps, JavaScript, media buffers) is what the app itself holds.
// On a shared machine PSS moves by tens of MiB while the app stands still,
// so the run also counts the app's pages each once, whoever else maps them:
// what the app would occupy alone ("pages"; needs root to read page frame
// numbers, else it is left out).
// Videos are made with ffmpeg's lavfi sources in a temporary folder
// and added through the page's own addVideoFile, like the end-to-end suites;
// they are removed with the video cards' "移除" buttons. Starts the studio's
// end-to-end executable through the e2e harness, under xvfb-run and
// dbus-run-session when no display is set, as users run it; PAINT=cpu or
// PAINT=gl forces how WebKit paints (bench/real_app/paint_mode.mjs).
import { spawnSync } from "node:child_process";
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { choosePaintMode, paintSettingsOf } from "../real_app/paint_mode.mjs";
import { cpuSecondsOfStat, processesMarked, processMarker } from "../real_app/processes.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const build = resolve(process.argv[2] ?? join(root, "build"));

if (!process.env.DISPLAY) {
  const run = spawnSync("dbus-run-session", ["--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
    process.execPath, fileURLToPath(import.meta.url), build], { stdio: "inherit" });
  process.exit(run.status ?? 1);
}

const cycles = Number(process.env.CYCLES ?? 3);
const count = Number(process.env.VIDEOS ?? 20);
const settleMs = Number(process.env.SETTLE ?? 8) * 1000;
const visit = (process.env.VISIT ?? "1") !== "0";
const playMs = Number(process.env.PLAY ?? 2) * 1000;
const paintMode = choosePaintMode();
process.env.KESTROVA_E2E_APP ??= join(build, "tests/e2e/kestrova-studio-e2e");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (kib) => (kib / 1024).toFixed(1).padStart(7);
const load = () => loadavg()[0].toFixed(1);

function ffmpeg(...args) {
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args], { timeout: 120000 });
  if (run.status !== 0) throw new Error(`ffmpeg: ${run.stderr}`);
}

const ROLES = ["ui", "web", "network"];
const PAGE = 4096;

/**
 * The page frames that `pid` has resident, added to `frames`; false when the
 * kernel hides frame numbers (not root). Only mappings with resident pages
 * are read, in pieces, so the engine's large reservations cost little.
 */
function addResidentFrames(pid, smaps, frames) {
  const fd = openSync(`/proc/${pid}/pagemap`, "r");
  const buf = Buffer.alloc(8 * 65536);
  let seen = false;
  try {
    let range = null;
    for (const line of smaps.split("\n")) {
      const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
      if (head) { range = [parseInt(head[1], 16) / PAGE, parseInt(head[2], 16) / PAGE]; continue; }
      const rss = /^Rss:\s+(\d+)/.exec(line);
      if (!rss || !range || rss[1] === "0") continue;
      for (let page = range[0]; page < range[1]; page += 65536) {
        const count = Math.min(65536, range[1] - page);
        const got = readSync(fd, buf, 0, count * 8, page * 8) / 8;
        for (let i = 0; i < got; i++) {
          const high = buf.readUInt32LE(i * 8 + 4);
          if (!(high & 0x80000000)) continue;  // not resident (or swapped)
          const frame = (high & 0x7fffff) * 2 ** 32 + buf.readUInt32LE(i * 8);
          if (frame === 0) continue;
          seen = true;
          frames.add(frame);
        }
      }
    }
  } finally {
    closeSync(fd);
  }
  return seen;
}

/** PSS and its anonymous part in KiB of each role (summed over its processes) and in all. */
function measure(marker, label) {
  const procs = processesMarked(marker);
  const pss = {}, anon = {}, cpu = {}, pages = {};
  const all = new Set();
  let framesKnown = true;
  for (const role of ROLES) {
    pss[role] = anon[role] = cpu[role] = 0;
    const frames = new Set();
    for (const pid of procs[role] ?? []) {
      if (framesKnown) {
        try {
          framesKnown = addResidentFrames(pid, readFileSync(`/proc/${pid}/smaps`, "utf8"), frames);
        } catch {
          framesKnown = false;
        }
      }
      cpu[role] += cpuSecondsOfStat(readFileSync(`/proc/${pid}/stat`, "utf8"));
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      pss[role] += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      anon[role] += Number(/^Pss_Anon:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      if (process.env.SMAPS) {
        mkdirSync(process.env.SMAPS, { recursive: true });
        // Read, not copied: /proc files report a size of 0.
        writeFileSync(join(process.env.SMAPS, `${label.replace(/\W+/g, "-")}.${role}.${pid}`), readFileSync(`/proc/${pid}/smaps`));
      }
    }
    pages[role] = (frames.size * PAGE) / 1024;
    for (const frame of frames) all.add(frame);
  }
  pss.total = ROLES.reduce((sum, r) => sum + pss[r], 0);
  anon.total = ROLES.reduce((sum, r) => sum + anon[r], 0);
  pages.total = (all.size * PAGE) / 1024;
  return { pss, anon, cpu, pages: framesKnown ? pages : null };
}

const dir = mkdtempSync(join(tmpdir(), "kestrova-memory-"));
const marker = processMarker("memory");
let app;
try {
  const videos = Array.from({ length: count }, (_, i) => {
    const path = join(dir, `机位${String(i + 1).padStart(2, "0")}.mp4`);
    ffmpeg("-f", "lavfi", "-i", `testsrc2=size=640x360:rate=25:duration=10`,
      "-f", "lavfi", "-i", `sine=frequency=${300 + 20 * i}:duration=10`,
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-shortest", path);
    return path;
  });

  const { launchApp } = await import(join(root, "tests/e2e/harness.mjs"));
  const { By } = await import(join(root, "tests/e2e/node_modules/selenium-webdriver/index.js"));
  app = await launchApp({ env: { [marker.name]: marker.value, XDG_CACHE_HOME: join(dir, "cache") } });
  await app.driver.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
  await app.driver.manage().setTimeouts({ script: 120_000 });

  /** Runs `body` (an async function's text, arguments in `args`) in the page. */
  const page = async (body, ...args) => {
    const result = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const args = Array.from(arguments).slice(0, -1);
       const t = window.__KESTROVA_AUTOMATION__;
       const project = t.stores.project, editor = t.stores.editor;
       (async () => { ${body} })().then((value) => done({ value }), (e) => done({ error: String(e) }));`,
      ...args);
    if (result.error) throw new Error(result.error);
    return result.value;
  };
  /** Waits until the single player's picture has data to play. */
  const loaded = (id) => page(`
    for (let i = 0; i < 300; i++) {
      const v = document.querySelector('[data-testid="single-video"]');
      if (editor.getState().activeVideoId === args[0] && v && v.readyState >= 3) return true;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error("the video did not load: " + args[0]);`, id);

  const sample = async (label) => {
    await sleep(settleMs);
    const got = measure(marker, label);
    const line = (m) => ROLES.map((r) => `${r} ${mib(m[r])}`).join("  ") + `  total ${mib(m.total)}`;
    console.log(`${label.padEnd(20)} PSS  ${line(got.pss)} MiB  (load ${load()})`);
    console.log(`${"".padEnd(20)} anon ${line(got.anon)} MiB`);
    if (got.pages) console.log(`${"".padEnd(20)} pages ${line(got.pages)} MiB`);
    return got;
  };

  console.log(`${count} videos of 10 s 640x360 per cycle, ${cycles} cycles, visit each ${visit ? "yes" : "no"}, play ${playMs / 1000} s; ${cpus().length} cores, load at start ${load()}`);
  console.log(paintMode);
  for (const pid of processesMarked(marker).web ?? []) console.log(paintSettingsOf(pid));
  const before = await sample("before any video");
  let last = before;
  const afterRemoval = [];
  for (let c = 1; c <= cycles; c++) {
    for (const path of videos) await page(`await t.addVideoFile(args[0]); return true;`, path);
    const ids = await page(`return project.getState().videos.map((v) => v.id);`);
    if (ids.length !== count) throw new Error(`${ids.length} videos in the project, ${count} added`);
    // Removing the active video leaves its id behind, so from the second
    // cycle on the first video is chosen as a person would, on its card.
    for (const id of visit ? ids : ids.slice(0, 1)) {
      await page(`editor.getState().setActiveVideo(args[0]); return true;`, id);
      await loaded(id);
    }
    if (playMs > 0) {
      await page(`editor.getState().setPlaying(true); return true;`);
      await sleep(playMs);
      await page(`editor.getState().setPlaying(false); return true;`);
    }
    await sample(`cycle ${c}: ${count} videos`);
    for (;;) {
      const remove = await app.driver.findElements(By.css('[data-testid="video-list"] button[title="移除"]'));
      if (remove.length === 0) break;
      await remove[0].click();
    }
    const left = await page(`return project.getState().videos.length;`);
    if (left !== 0) throw new Error(`${left} videos left after the removal`);
    last = await sample(`cycle ${c}: removed`);
    afterRemoval.push(last);
  }

  const used = ROLES.map((r) => `${r} ${(last.cpu[r] - before.cpu[r]).toFixed(1)}`).join("  ");
  console.log(`\nCPU seconds from the first measurement to the last: ${used}`);
  const kinds = { pss: "PSS", anon: "its anonymous part", pages: "the app's pages, each counted once" };
  for (const kind of Object.keys(kinds).filter((k) => before[k])) {
    console.log(`\nafter removal / before any video, ${kinds[kind]}, per cycle:`);
    for (const role of [...ROLES, "total"]) {
      const ratios = afterRemoval.map((m) => (m[kind][role] / before[kind][role]).toFixed(2));
      const kept = afterRemoval.map((m) => ((m[kind][role] - before[kind][role]) / 1024).toFixed(0));
      console.log(`  ${role.padEnd(8)} ${ratios.join("  ")}   (kept MiB: ${kept.join("  ")})`);
    }
  }
} finally {
  await app?.quit();
  rmSync(dir, { recursive: true, force: true });
}
