// The whole road a user takes, through the window only: log in, open the
// library, pair a phone that sends a mark file and two unlike cameras, see
// the clips planned in the matrix, make the several-camera compilation into a
// path typed in the native save panel, and measure what was written.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import jsQR from "jsqr";
import { PNG } from "pngjs";
import { By, until } from "selenium-webdriver";
import { xdotool } from "../drag.mjs";
import { makeCamera } from "../export_driver.mjs";
import { startFakeAccountService } from "../fake_account_service.mjs";
import { launchApp, PATIENCE_MS } from "../harness.mjs";
import { exactnessProblems, mediaTiming } from "../media_checks.mjs";
import { decodeQr, h2cPut, hasLanAddress, http1, pairingOf } from "../phone.mjs";

const hosts = (process.env.KESTROVA_E2E_API_HOSTS ?? "").split(",").filter(Boolean);
const baseUrl = process.env.KESTROVA_E2E_API_BASE_URL;
if (hosts.length !== 2 || !baseUrl) throw new Error("KESTROVA_E2E_API_HOSTS and KESTROVA_E2E_API_BASE_URL come from CTest");

const MARKS_START = Date.parse("2024-05-01T10:00:00Z");
const iso = (ms) => new Date(ms).toISOString();
// Camera A starts 2 s after the phone, camera B 3 s before it: the same mark
// lies 5 s apart on their own time lines.
const A_START = MARKS_START + 2_000;
const B_START = MARKS_START - 3_000;
const MARKS = [[1, 10, "射门"], [2, 26, "进球"], [3, 42, "射门"]];

let service;
let app;
let dir;

before(async () => {
  service = await startFakeAccountService({ hosts, basePath: new URL(baseUrl).pathname, sessions: [], details: {} });
  dir = mkdtempSync(join(tmpdir(), "kestrova-whole-road-e2e-"));
  app = await launchApp({
    env: { XDG_DATA_HOME: join(dir, "data"), KESTROVA_E2E_API_CA: service.caFile, KESTROVA_E2E_API_PORT: String(service.port) },
  });
  await app.driver.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
  await app.driver.wait(until.elementLocated(By.xpath("//*[text()='FFmpeg ✓']")), PATIENCE_MS);
});

after(async () => {
  await app?.quit();
  await service?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const button = (text) => By.xpath(`//button[normalize-space()='${text}']`);
const waitFor = (locator, ms = PATIENCE_MS) => app.driver.wait(until.elementLocated(locator), ms);
const click = async (text) => (await waitFor(button(text))).click();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Logs in the way a user does: the phone scans the shown code and the account service approves it. */
async function logIn() {
  await click("扫码登录");
  await waitFor(By.css("img[alt='登录二维码']"));
  let qr = null;
  // The image may be in the page a while before it is painted.
  for (const start = Date.now(); !qr && Date.now() - start < PATIENCE_MS; await sleep(150)) {
    const png = PNG.sync.read(Buffer.from(await app.driver.takeScreenshot(), "base64"));
    qr = jsQR(new Uint8ClampedArray(png.data), png.width, png.height, { inversionAttempts: "attemptBoth" });
  }
  assert.ok(qr, "the login QR code did not decode");
  service.approve(new URL(qr.data).searchParams.get("code"));
  await waitFor(button("测试球员"));
}

/** The windows xdotool sees; a native panel is the one that was not there before. */
const visibleWindows = () =>
  String(spawnSync("xdotool", ["search", "--onlyvisible", "--name", ".*"], { timeout: 30000 }).stdout).trim().split("\n");

/** Answers the native save panel that `openPanel` brings up with the absolute `path` typed over the proposed name. */
async function answerSavePanel(path, openPanel) {
  const before = new Set(visibleWindows());
  await openPanel();
  let panel;
  for (const start = Date.now(); !panel && Date.now() - start < PATIENCE_MS;) {
    await sleep(100);
    panel = visibleWindows().find((w) => !before.has(w));
  }
  assert.ok(panel, "the save panel did not open");
  await sleep(500);
  // The name entry has focus with the proposed name selected; an absolute path also names the folder. At
  // xdotool's quick default pace a loaded machine may drop a key, and the panel would answer another path.
  xdotool("windowfocus", "--sync", panel, "key", "ctrl+a", "type", "--delay", "60", path);
  await sleep(500);
  xdotool("windowfocus", "--sync", panel, "key", "Delete", "key", "Return");
  // GTK drops a Return that comes while the entry is still completing, so it is repeated until the panel answers.
  for (const start = Date.now(); visibleWindows().includes(panel) && Date.now() - start < PATIENCE_MS;) {
    await sleep(500);
    spawnSync("xdotool", ["windowfocus", "--sync", panel, "key", "Return"], { timeout: 30000 });
  }
  assert.ok(!visibleWindows().includes(panel), "the save panel did not answer");
}

/** Each matrix row's cells, each cell's text with its blanks collapsed, joined by one blank. */
async function matrixRows() {
  return app.driver.executeScript(
    `return [...document.querySelectorAll('[aria-label="剪辑预览"] .matrix tbody tr:not([aria-hidden])')].map((tr) =>
       [...tr.querySelectorAll("td")].map((td) => td.textContent.replace(/\\s+/g, " ").trim()).join(" "));`);
}

test("marks and two cameras sent from the phone become one compilation of the first camera's format", async () => {
  // A: 640x360 at 30 fps with sound; B: 480x270 at 25 fps, silent. Both carry their capture time.
  const camA = makeCamera(dir, "A.mp4", { size: "640x360", rate: 30, seconds: 46,
    extra: ["-metadata", `creation_time=${iso(A_START)}`] });
  const camB = makeCamera(dir, "B.mp4", { size: "480x270", rate: 25, seconds: 48, audio: false,
    extra: ["-metadata", `creation_time=${iso(B_START)}`] });
  const marks = Buffer.from(JSON.stringify({
    sport_type: "足球",
    dot_records: MARKS.map(([id, s, action]) => ({ id, action, recording_time: s * 1000, timestamp: iso(MARKS_START + s * 1000) })),
  }));

  await logIn();
  await click("云端球局");
  await click("从手机接收");
  let pairing;
  if (hasLanAddress()) {
    const image = await waitFor(By.css('img[alt="接收二维码"]'));
    pairing = pairingOf(decodeQr(await image.getAttribute("src")));
  } else {
    // Without a network address there is no code to scan; the running receiver tells its port and token itself.
    await waitFor(By.xpath("//*[text()='未检测到局域网地址——请确认电脑已连接 Wi-Fi 或网线']"));
    const started = await app.invoke("start_transfer_receiver");
    assert.ok(started.ok, started.error);
    pairing = started.value;
  }
  const { port, token } = pairing;

  const sha256 = (b) => createHash("sha256").update(b).digest("hex");
  const files = { a: readFileSync(camA), b: readFileSync(camB) };
  await http1(port, "POST", "/v1/session", { json: { token } });
  await http1(port, "POST", "/v1/manifest", { token, json: { files: [
    { id: "marks", kind: "kest", file_uuid: "rec-road", name: "比赛打点.kest", size: marks.length, sha256: sha256(marks) },
    { id: "cam-a", kind: "video", file_uuid: "rec-road", name: "A.mp4", size: files.a.length, sha256: sha256(files.a) },
    { id: "cam-b", kind: "video", file_uuid: "rec-road", name: "B.mp4", size: files.b.length, sha256: sha256(files.b) },
  ] } });
  await http1(port, "PUT", "/v1/file/marks?offset=0", { token, body: marks });
  const putA = await h2cPut(port, "/v1/file/cam-a?offset=0", token, files.a);
  assert.equal(putA.status, 200, putA.text);
  // The first camera to join sets the compilation's format: B is sent once A has joined, however long its probe takes.
  await waitFor(By.xpath("//li[contains(@class,'transfer-file')][contains(., 'A.mp4')][contains(., '已完成')]"));
  await app.driver.wait(() => app.driver.executeScript(
    "return window.__KESTROVA_AUTOMATION__.stores.project.getState().videos.some((v) => v.fileName === 'A.mp4');"),
  PATIENCE_MS, "camera A did not join the project");
  await http1(port, "PUT", "/v1/file/cam-b?offset=0", { token, body: files.b });
  await http1(port, "POST", "/v1/complete", { token });
  await waitFor(By.xpath("//*[text()='全部接收完成，打点与视频已进入剪辑台']"));
  await app.driver.findElement(By.xpath("//div[@role='dialog']//button[text()='关闭']")).click();
  await click("返回剪辑台");

  // A sees the marks 2 s earlier on its own time line, B 3 s later; 10 s before and 2 s after each,
  // held inside the video (A's first clip would start before its first frame).
  await app.driver.wait(async () => (await matrixRows()).length === 3, PATIENCE_MS, "the matrix did not list the three marks");
  assert.deepEqual(await matrixRows(), [
    "1 射门 00:10.0 00:00.0-00:10.0 00:03.0-00:15.0",
    "2 进球 00:26.0 00:14.0-00:26.0 00:19.0-00:31.0",
    "3 射门 00:42.0 00:30.0-00:42.0 00:35.0-00:47.0",
  ]);
  const heads = await app.driver.executeScript(
    `return [...document.querySelectorAll('.matrix thead th.col-camera')].map((th) => th.textContent + "=" + th.title);`);
  assert.deepEqual(heads, ["A=A.mp4", "B=B.mp4"]);

  await click("多视角合集");
  const start = await waitFor(button("生成多视角合集（6 个片段）"));
  const output = join(dir, "whole-road.mp4");
  await answerSavePanel(output, () => start.click());

  // The export ends in the result card, or in an alert that says what failed.
  const ended = By.css('section[aria-label="剪辑完成"], [role="alert"]');
  await app.driver.wait(async () => (await app.driver.findElements(ended)).length > 0, 10 * PATIENCE_MS, "the export neither ended nor failed");
  const alerts = await app.driver.findElements(By.css("[role='alert']"));
  assert.equal(alerts.length, 0, alerts.length ? await alerts[0].getText() : "");
  const card = await app.driver.findElement(By.css('section[aria-label="剪辑完成"]'));
  assert.match(await card.getText(), /成功生成 6 个片段 \+ 高光合集/);
  // The output column scrolls at this window size; the card's buttons sit below its fold until scrolled to.
  await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'end' });", card);
  await app.screenshotAtBothSizes("whole-road-result");
  assert.equal((await app.driver.findElements(By.css("[role='alert']"))).length, 0);

  assert.ok(existsSync(output), "the compilation is not where the save panel said");
  // Every mark from both cameras in turn: A's clipped first clip of 10 s and five whole ones of 12 s.
  const timing = mediaTiming(output);
  assert.deepEqual(exactnessProblems(timing, { duration: 10 + 5 * 12 }), [], JSON.stringify(timing));
  assert.deepEqual([timing.width, timing.height, timing.rFrameRate, timing.videoStreams, timing.audioStreams], [640, 360, "30/1", 1, 1]);

  await click("测试球员");
  await click("退出登录");
  await waitFor(button("扫码登录"));
});
