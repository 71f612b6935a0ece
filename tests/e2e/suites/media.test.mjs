// Local media in the real web view: a <video> and an <img> load through the
// media server only once allow_media_path has granted their paths.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp, PATIENCE_MS } from "../harness.mjs";

let app;
let dir;

function ffmpeg(...args) {
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args], { timeout: 600000 });
  assert.equal(run.status, 0, String(run.stderr));
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-media-e2e-"));
  ffmpeg(
    "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
    "-f", "lavfi", "-i", "sine=frequency=440:duration=4",
    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-movflags", "+faststart",
    join(dir, "比赛 clip#1.mp4"),
  );
  ffmpeg("-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", join(dir, "frame.png"));
  app = await launchApp();
  // Each load below waits in the page, up to its own bound.
  await app.driver.manage().setTimeouts({ script: 2 * PATIENCE_MS });
});

after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Loads `path` into a new element; resolves with what the element reported.
const LOAD_MEDIA = `
  const [path, kind, limitMs, done] = arguments;
  (async () => {
    const url = (await window.__KESTROVA__.mediaBase()) + encodeURIComponent(path);
    const el = document.createElement(kind);
    const settle = new Promise((resolve) => {
      const bound = setTimeout(() => resolve({ outcome: "no answer" }), limitMs);
      const end = (result) => { clearTimeout(bound); resolve(result); };
      el.addEventListener("error", () => end({ outcome: "error", code: el.error ? el.error.code : null }));
      if (kind === "img") {
        el.addEventListener("load", () => end({ outcome: "loaded", width: el.naturalWidth }));
      } else {
        el.muted = true;
        el.addEventListener("loadedmetadata", () => {
          el.addEventListener("seeked", () => end({ outcome: "seeked", duration: el.duration, time: el.currentTime }), { once: true });
          el.currentTime = 2.5;
        }, { once: true });
      }
    });
    el.src = url;
    document.body.appendChild(el);
    const result = await settle;
    el.remove();
    return result;
  })().then(done, (e) => done({ outcome: "threw", message: String(e) }));
`;

const load = (path, kind) => app.driver.executeAsyncScript(LOAD_MEDIA, path, kind, PATIENCE_MS);

test("a video loads and seeks only after its path is granted", async () => {
  const video = join(dir, "比赛 clip#1.mp4");
  const refused = await load(video, "video");
  assert.equal(refused.outcome, "error", JSON.stringify(refused));

  assert.deepEqual(await app.invoke("allow_media_path", { path: video }), { ok: true, value: null });
  const played = await load(video, "video");
  assert.equal(played.outcome, "seeked", JSON.stringify(played));
  assert.ok(Math.abs(played.duration - 4) < 0.2, `duration ${played.duration}`);
  assert.ok(Math.abs(played.time - 2.5) < 0.1, `time ${played.time}`);
});

test("an image loads only after its path is granted", async () => {
  const image = join(dir, "frame.png");
  assert.equal((await load(image, "img")).outcome, "error");
  await app.invoke("allow_media_path", { path: image });
  assert.deepEqual(await load(image, "img"), { outcome: "loaded", width: 64 });
});

test("granting a missing file names the path as sent", async () => {
  const missing = join(dir, "nope.mp4");
  assert.deepEqual(await app.invoke("allow_media_path", { path: missing }), {
    ok: false,
    error: `文件不存在: ${missing}`,
  });
});
