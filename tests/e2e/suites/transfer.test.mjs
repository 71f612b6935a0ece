// The phone transfer and the camera-folder import in the real app. A script
// plays the phone on 127.0.0.1: it reads the pairing from the page's QR
// image and sends a mark file over HTTP/1.1 and a video over h2c. A generated
// camera folder with two cameras of two segments each is imported twice; the
// second import starts from the offset calibrated after the first.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, Key, until } from "selenium-webdriver";
import { xdotool } from "../drag.mjs";
import { launchApp, PATIENCE_MS } from "../harness.mjs";
import { decodeQr, h2cPut, hasLanAddress, http1, pairingOf } from "../phone.mjs";

let app;
let dir;

/** A small H.264 video from ffmpeg's test sources. */
function makeVideo(path, seconds) {
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
    `testsrc=size=320x240:rate=10:duration=${seconds}`, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path],
  { timeout: 600000 });
  assert.equal(run.status, 0, String(run.stderr));
  return path;
}

const MARKS_START = Date.parse("2024-05-01T10:00:00Z");

/** Three marks in the phone app's plain record format; a mark file without the container magic is read as text. */
function markText() {
  const mark = (id, seconds, action) => ({
    id, action, recording_time: seconds * 1000, timestamp: new Date(MARKS_START + seconds * 1000).toISOString(),
  });
  return JSON.stringify({ sport_type: "足球", dot_records: [mark(1, 12, "射门"), mark(2, 30, "进球"), mark(3, 50, "射门")] });
}

/** The page's stores, through the handle a page driven by WebDriver offers. */
const STORES = "const stores = window.__KESTROVA_AUTOMATION__.stores";

async function setView(view) {
  await app.driver.executeScript(`${STORES}; stores.view.getState().setView(arguments[0]);`, view);
}

async function projectVideos() {
  return app.driver.executeScript(`${STORES};
    return stores.project.getState().videos.map((v) => ({ fileName: v.fileName, creationTimeMs: v.creationTimeMs ?? null,
      timeOffsetMs: v.timeOffsetMs, timeOffsetMode: v.timeOffsetMode, provenance: v.provenance ?? null,
      segments: (v.segments ?? []).map((s) => [s.startMs, s.durationMs]) }));`);
}

/** Answers the native folder panel: type the folder, enter it, then choose it. */
async function chooseFolder(folder, openPanel) {
  const visible = () => String(spawnSync("xdotool", ["search", "--onlyvisible", "--name", ".*"], { timeout: 30000 }).stdout).trim().split("\n");
  const before = new Set(visible());
  await openPanel();
  let panel;
  for (const start = Date.now(); !panel && Date.now() - start < PATIENCE_MS;) {
    await new Promise((r) => setTimeout(r, 100));
    panel = visible().find((w) => !before.has(w));
  }
  assert.ok(panel, "the folder panel did not open");
  await new Promise((r) => setTimeout(r, 500));
  // The location entry completes inline; Delete drops the proposed rest. At xdotool's quick default
  // pace a loaded machine may drop a key, and the panel would answer another folder.
  xdotool("windowfocus", "--sync", panel, "key", "ctrl+l", "type", "--delay", "60", `${folder}/`);
  await new Promise((r) => setTimeout(r, 500));
  xdotool("windowfocus", "--sync", panel, "key", "Delete", "key", "Return");
  // GTK drops a Return that comes while the entry is still busy, so it is repeated until the panel answers.
  for (const start = Date.now(); visible().includes(panel) && Date.now() - start < PATIENCE_MS;) {
    await new Promise((r) => setTimeout(r, 500));
    spawnSync("xdotool", ["windowfocus", "--sync", panel, "key", "Return"], { timeout: 30000 });
  }
  assert.ok(!visible().includes(panel), "the folder panel did not answer");
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-transfer-e2e-"));
  // The folder panel starts in the working folder instead of "Recent", where a typed folder cannot be chosen.
  mkdirSync(join(dir, "config/glib-2.0/settings"), { recursive: true });
  writeFileSync(join(dir, "config/glib-2.0/settings/keyfile"), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
  app = await launchApp({
    env: {
      TZ: "Asia/Shanghai",
      XDG_DATA_HOME: join(dir, "data"),
      XDG_CONFIG_HOME: join(dir, "config"),
      GSETTINGS_BACKEND: "keyfile",
    },
  });
  await app.driver.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
  await app.driver.wait(until.elementLocated(By.xpath("//*[text()='FFmpeg ✓']")), PATIENCE_MS);
});

after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test("the phone sends a mark file over HTTP/1.1 and a video over h2c, and both join the project", async () => {
  await setView("library");
  await app.driver.findElement(By.xpath("//button[text()='从手机接收']")).click();

  let pairing;
  if (hasLanAddress()) {
    const image = await app.driver.wait(until.elementLocated(By.css('img[alt="接收二维码"]')), PATIENCE_MS);
    pairing = pairingOf(decodeQr(await image.getAttribute("src")));
    await app.screenshotAtBothSizes("transfer-dialog-qr");
  } else {
    // No network address: the dialog says so, and the running receiver's information comes from the command itself.
    await app.driver.wait(until.elementLocated(By.xpath("//*[text()='未检测到局域网地址——请确认电脑已连接 Wi-Fi 或网线']")), PATIENCE_MS);
    const started = await app.invoke("start_transfer_receiver");
    assert.ok(started.ok, started.error);
    pairing = started.value;
  }
  const { port, token } = pairing;

  const marks = Buffer.from(markText());
  const video = readFileSync(makeVideo(join(dir, "phone-clip.mp4"), 60));
  const sha256 = (b) => createHash("sha256").update(b).digest("hex");
  const session = await http1(port, "POST", "/v1/session", { json: { token } });
  assert.equal(session.protocol, "kestrova-link/v1");
  await http1(port, "POST", "/v1/manifest", { token, json: { files: [
    { id: "marks-1", kind: "kest", file_uuid: "rec-e2e", name: "比赛打点.kest", size: marks.length, sha256: sha256(marks) },
    { id: "video-1", kind: "video", file_uuid: "rec-e2e", name: "phone-clip.mp4", size: video.length, sha256: sha256(video) },
  ] } });
  assert.deepEqual(await http1(port, "PUT", "/v1/file/marks-1?offset=0", { token, body: marks }), { done: true, offset: marks.length });
  const put = await h2cPut(port, "/v1/file/video-1?offset=0", token, video);
  assert.equal(put.status, 200, put.text);
  assert.deepEqual(JSON.parse(put.text), { done: true, offset: video.length });
  assert.deepEqual(await http1(port, "POST", "/v1/complete", { token }), { ok: true, pending: [] });

  await app.driver.wait(until.elementLocated(By.xpath("//*[text()='全部接收完成，打点与视频已进入剪辑台']")), PATIENCE_MS);
  const rows = await app.driver.executeScript(
    "return [...document.querySelectorAll('.transfer-file')].map((li) => li.textContent);");
  assert.deepEqual(rows, ["📍 比赛打点.kest已完成", "🎬 phone-clip.mp4已完成"]);
  await app.screenshotAtBothSizes("transfer-dialog-done");

  await app.driver.wait(async () => (await projectVideos()).some((v) => v.fileName === "phone-clip.mp4"), PATIENCE_MS,
    "the received video did not join the project");
  const markerFileName = await app.driver.executeScript(`${STORES}; return stores.project.getState().markerFileName;`);
  assert.equal(markerFileName, "比赛打点.kest");

  await app.driver.findElement(By.xpath("//div[@role='dialog']//button[text()='关闭']")).click();
  // Closing stops the receiver: no new connection is accepted. A request that is only slow to be answered
  // proves nothing either way, so only a refused connection counts.
  let refused = false;
  for (const start = Date.now(); !refused && Date.now() - start < PATIENCE_MS;) {
    try {
      await fetch(`http://127.0.0.1:${port}/v1/complete`, { method: "POST", signal: AbortSignal.timeout(1000) });
      await new Promise((r) => setTimeout(r, 100));
    } catch (e) {
      refused = e.cause?.code === "ECONNREFUSED";
    }
  }
  assert.ok(refused, "the receiver still accepts connections after the dialog closed");
  await setView("editor");
});

/** A camera folder: two cameras in sub-folders, two 10-second segments each, and a venue.json. */
function makeVenueFolder() {
  // An ASCII folder name: xdotool types other characters through a remapped
  // key, which a loaded machine may drop, and the panel would answer another folder.
  const venue = join(dir, "east-court-1");
  for (const [camera, times] of [["A", ["180000", "180010"]], ["B", ["180003", "180013"]]]) {
    mkdirSync(join(venue, camera), { recursive: true });
    for (const t of times) makeVideo(join(venue, camera, `${camera}_20240501_${t}.mp4`), 10);
  }
  writeFileSync(join(venue, "venue.json"), JSON.stringify({
    venue_name: "东区1号场",
    cameras: [{ camera_id: "A", label: "北侧机位", clock_offset_ms: 1500 }, { camera_id: "B", label: "<b>南侧</b>机位" }],
  }));
  return venue;
}

async function importFolder(venue, screenshotName) {
  await app.driver.findElement(By.xpath("//button[starts-with(., '📂 导入视频目录')]")).click();
  await chooseFolder(venue, () => app.driver.findElement(By.xpath("//button[text()='选择目录…']")).click());
  await app.driver.wait(until.elementLocated(By.css(".camera-row")), PATIENCE_MS);
  const rows = await app.driver.executeScript(
    "return [...document.querySelectorAll('.camera-row')].map((r) => r.querySelector('.camera-row-name').textContent + ' | ' + r.querySelector('.camera-row-detail').textContent);");
  if (screenshotName) await app.screenshotAtBothSizes(screenshotName);
  await app.driver.findElement(By.xpath("//button[text()='导入 2 个机位']")).click();
  const summary = await app.driver.wait(until.elementLocated(By.css(".venue-summary")), PATIENCE_MS);
  return { rows, summary: await summary.getText() };
}

test("a camera folder imports as two videos, and the second import starts from the calibrated offset", async () => {
  const venue = makeVenueFolder();
  const first = await importFolder(venue, "venue-dialog-scanned");
  const start = new Date(2024, 4, 1, 18, 0, 0).toLocaleString();
  assert.deepEqual(first.rows, [`北侧机位 | 2/2 段 · 起拍 ${start}`, `<b>南侧</b>机位 | 2/2 段 · 起拍 ${new Date(2024, 4, 1, 18, 0, 3).toLocaleString()}`]);
  assert.equal(first.summary, "已导入 2 个机位：A（2 段）、B（2 段）");
  await app.screenshotAtBothSizes("venue-dialog-done");
  await app.driver.findElement(By.xpath("//button[text()='完成']")).click();

  const imported = (await projectVideos()).filter((v) => v.provenance?.kind === "venue_package");
  assert.deepEqual(imported.map(({ fileName, creationTimeMs, segments, provenance }) => ({ fileName, creationTimeMs, segments, provenance })), [
    { fileName: "A（2 段）", creationTimeMs: MARKS_START + 1500, segments: [[0, 10000], [10000, 10000]],
      provenance: { kind: "venue_package", cameraId: "A", venueName: "东区1号场" } },
    { fileName: "B（2 段）", creationTimeMs: MARKS_START + 3000, segments: [[0, 10000], [10000, 10000]],
      provenance: { kind: "venue_package", cameraId: "B", venueName: "东区1号场" } },
  ]);
  // The marks began at 10:00:00; a camera that started later sees them that much earlier on its own time line.
  assert.deepEqual(imported.map((v) => [v.timeOffsetMs, v.timeOffsetMode]), [[-1500, "auto"], [-3000, "auto"]]);

  // Calibrate camera A by hand on its card.
  const card = await app.driver.findElement(By.xpath("//li[.//*[text()='A（2 段）']]"));
  const offset = await card.findElement(By.css('input[aria-label="偏移"]'));
  await offset.clear();
  await offset.sendKeys("-2.5", Key.TAB);
  await app.driver.wait(async () => (await projectVideos()).some((v) => v.fileName === "A（2 段）" && v.timeOffsetMode === "manual"), PATIENCE_MS,
    "the manual offset did not reach the project");

  const second = await importFolder(venue);
  assert.equal(second.summary, "已导入 2 个机位：A（2 段，已套用上次校准）、B（2 段）");
  await app.driver.findElement(By.xpath("//button[text()='完成']")).click();
  const again = (await projectVideos()).filter((v) => v.provenance?.kind === "venue_package").slice(2);
  assert.deepEqual(again.map((v) => [v.fileName, v.timeOffsetMs, v.timeOffsetMode]), [["A（2 段）", -2500, "manual"], ["B（2 段）", -3000, "auto"]]);
});
