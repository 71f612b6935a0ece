// The real app with the editor benchmark's page script in it, and the
// project it is measured on: shared by the benchmark (run.mjs) and the check
// of its marks against the screen (screen_check.mjs).
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { processesMarked, processMarker } from "../real_app/processes.mjs";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const WINDOW = { width: 1280, height: 800 };
// The case the goals are set for, and the large one that is reported beside it.
export const MARKS = 2_000;
export const MANY_MARKS = 8_000;
export const CHIP = "犯规";
// Capture times of the game project: two cameras that write the start, one that writes the end, one set by hand.
const BASE_MS = 1_700_000_000_000;

function ffmpeg(...args) {
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args], { stdio: ["ignore", "inherit", "inherit"] });
}

/** Four cameras covering a game whose last mark is at lastMs. */
export function makeCameras(dir, lastMs, tag) {
  const seconds = Math.ceil(lastMs / 1000) + 60;
  const created = [BASE_MS - 2_000, BASE_MS + 1_500, BASE_MS + seconds * 1000 - 4_000, null];
  return created.map((at, i) => {
    const path = join(dir, `${tag}-机位${String.fromCharCode(65 + i)}.mp4`);
    const stamp = at === null ? [] : ["-metadata", `creation_time=${new Date(at).toISOString()}`];
    ffmpeg("-f", "lavfi", "-i", `testsrc=size=64x36:rate=1:duration=${seconds}`,
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "60", ...stamp, path);
    return path;
  });
}

/** The page side (ui/bench/editorPage.ts) bundled into one script, built into `out`. */
export function bundle(out) {
  execFileSync(join(root, "ui/node_modules/.bin/vite"), ["build", "--config", join(root, "ui/bench/webkit.vite.config.ts")],
    { cwd: join(root, "ui"), env: { ...process.env, KESTROVA_BENCH_OUT: out, KESTROVA_BENCH_PAGE: "editor" }, stdio: ["ignore", "inherit", "inherit"] });
  return readFileSync(join(out, "editor.js"), "utf8");
}

/** One app under WebDriver with the benchmark's script in its page. */
export async function start(name, binary, x, code) {
  const { launchApp } = await import(join(root, "tests/e2e/harness.mjs"));
  const marker = processMarker(`editor-${name}`);
  const app = await launchApp({ binary, env: { [marker.name]: marker.value } });
  await app.driver.manage().window().setRect({ x, y: 0, ...WINDOW });
  await app.driver.manage().setTimeouts({ script: 600_000 });
  await app.driver.executeScript(`${code}\n;window.__editorBench = KestrovaEditorBench;`);
  /** Runs `body` (an async function's text, arguments in `args`, the benchmark as `b`) in the page. */
  const page = async (body, ...args) => {
    const result = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const args = Array.from(arguments).slice(0, -1);
       const b = window.__editorBench, t = window.__KESTROVA_AUTOMATION__;
       const project = t.stores.project, editor = t.stores.editor;
       (async () => { ${body} })().then((value) => done({ value }), (e) => done({ error: String(e && e.stack || e) }));`,
      ...args,
    );
    if (result.error) throw new Error(`${name}: ${result.error}`);
    return result.value;
  };
  const web = processesMarked(marker).web ?? [];
  if (web.length === 0) throw new Error(`${name}: no web process found`);
  return { name, app, page, web };
}

/** The project of four cameras with the game of n marks loaded. */
export async function setUp(side, cameras, n) {
  await side.page(`
    editor.getState().setPlaying(false);
    for (const v of project.getState().videos) project.getState().removeVideo(v.id);
    editor.setState({ activeVideoId: null });
    b.unload();
    for (const path of args[0]) await t.addVideoFile(path);
    const videos = project.getState().videos;
    if (videos.length !== 4) throw new Error("only " + videos.length + " videos were added");
    project.getState().setVideoTimeOffset(videos[3].id, 750);
    b.load(args[1]);
    return true;`, cameras, n);
}

/** Warms the engine: both ways of every input once. */
export async function warm(side) {
  await side.page(`
    for (let i = 0; i < 4; i++) await b.timeChipToggle(args[0]);
    b.unload();
    await b.timeFirstLoad(args[1]);
    await b.timeReload(args[1]);
    return true;`, CHIP, MARKS);
}
