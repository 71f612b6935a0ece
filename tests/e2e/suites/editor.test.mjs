// The editor as a person meets it: the FFmpeg check in the header, videos
// dropped from a file manager joining the project, and how the screen looks
// at the window's usual and smallest sizes.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, until } from "selenium-webdriver";
import { dropFiles } from "../drag.mjs";
import { launchApp, PATIENCE_MS } from "../harness.mjs";

let app;
let dir;

function ffmpeg(...args) {
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args], { timeout: 600000 });
  assert.equal(run.status, 0, String(run.stderr));
}

/** A small MP4 from ffmpeg's test sources. */
function makeVideo(name, size) {
  const path = join(dir, name);
  ffmpeg("-f", "lavfi", "-i", `testsrc=size=${size}:rate=25:duration=2`, "-c:v", "libx264", "-pix_fmt", "yuv420p", path);
  return path;
}

async function sized(width, height) {
  await app.driver.manage().window().setRect({ x: 0, y: 0, width, height });
  await new Promise((r) => setTimeout(r, 300));
}

async function videoNames() {
  const rows = await app.driver.findElements(By.css('[data-testid="video-list"] .video-card-name span[title]'));
  return Promise.all(rows.map((r) => r.getAttribute("title")));
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-editor-e2e-"));
  app = await launchApp();
});

after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test("the header shows FFmpeg ✓ with the version as tooltip", async () => {
  const check = await app.invoke("check_ffmpeg");
  assert.equal(check.ok, true, JSON.stringify(check));
  const status = await app.driver.wait(until.elementLocated(By.xpath("//*[text()='FFmpeg ✓']")), PATIENCE_MS);
  assert.equal(await status.getAttribute("title"), check.value);
  assert.match(check.value, /ffmpeg version/);
});

test("the empty editor at 1280x800 and 960x620", async () => {
  for (const [w, h] of [[1280, 800], [960, 620]]) {
    await sized(w, h);
    await app.driver.findElement(By.xpath("//*[text()='选择一个视频开始预览']"));
    await app.screenshot(`editor-empty-${w}x${h}`);
  }
  await sized(1280, 800);
});

test("videos dropped from a file manager join the project", async () => {
  const first = makeVideo("第一节 主机位 — 很长的比赛录像文件名称_2024-05-01_决赛.mp4", "320x240");
  const second = makeVideo("CAM B.MP4", "640x360");
  await dropFiles([first, second, join(dir, "notes")]);
  await app.driver.wait(async () => (await videoNames()).length === 2, PATIENCE_MS, "the dropped videos did not join");
  assert.deepEqual((await videoNames()).sort(), ["CAM B.MP4", "第一节 主机位 — 很长的比赛录像文件名称_2024-05-01_决赛.mp4"].sort());
  // No tint is left behind once the drop is over.
  const list = await app.driver.findElement(By.css('[data-testid="video-list"]'));
  assert.equal(await list.getAttribute("data-highlighted"), "false");

  for (const [w, h] of [[1280, 800], [960, 620]]) {
    await sized(w, h);
    await app.screenshot(`editor-two-videos-${w}x${h}`);
  }
});
