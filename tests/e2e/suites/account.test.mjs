// The account against a local stand-in of the remote service: QR login,
// restoring the login from the keyring after a restart, the cloud library
// over two pages, opening a game session with its received video, logout.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import jsQR from "jsqr";
import { PNG } from "pngjs";
import { By, until } from "selenium-webdriver";
import { startFakeAccountService } from "../fake_account_service.mjs";
import { launchApp, PATIENCE_MS } from "../harness.mjs";

const hosts = (process.env.KESTROVA_E2E_API_HOSTS ?? "").split(",").filter(Boolean);
const baseUrl = process.env.KESTROVA_E2E_API_BASE_URL;
if (hosts.length !== 2 || !baseUrl) throw new Error("KESTROVA_E2E_API_HOSTS and KESTROVA_E2E_API_BASE_URL come from CTest");

const SEEDED = "e2e-session-0001";
const VIDEO_START = "2026-03-07T01:00:00.000Z";
const at = (s) => new Date(Date.parse(VIDEO_START) + s * 1000).toISOString();
const sessions = [
  {
    id: 1, fileUuid: SEEDED, name: "周末友谊赛", sportType: "足球", startTime: VIDEO_START,
    totalDots: 3, durationMs: 4000, recordType: 1, videoStartTimeUtc: VIDEO_START,
  },
  ...Array.from({ length: 20 }, (_, i) => ({
    id: i + 2, name: "", sportType: i % 2 ? "篮球" : "羽毛球", startTime: at(86400 * (i + 1)),
    totalDots: i * 3, durationMs: 60_000 * (i + 1), recordType: (i % 4) + 1,
  })),
];
const details = {
  1: {
    id: 1, sportType: "足球",
    timelineEventsJson: JSON.stringify(
      [["射门", 1], ["进球", 2], ["犯规", 3]].map(([action, s], i) => ({
        event_uuid: `ev-${i}`, type: "action.marker", t_abs_utc: at(s), t_rel_ms: s * 1000,
        payload_json: JSON.stringify({ action }),
      })),
    ),
  },
};

let service;
let app;
let dataHome;
let env;

before(async () => {
  service = await startFakeAccountService({ hosts, basePath: new URL(baseUrl).pathname, sessions, details });
  dataHome = mkdtempSync(join(tmpdir(), "kestrova-account-e2e-"));
  env = { XDG_DATA_HOME: dataHome, KESTROVA_E2E_API_CA: service.caFile, KESTROVA_E2E_API_PORT: String(service.port) };
  app = await launchApp({ env });
});

after(async () => {
  await app?.quit();
  await service?.close();
  if (dataHome) rmSync(dataHome, { recursive: true, force: true });
});

const button = (text) => By.xpath(`//button[normalize-space()='${text}']`);
const textOf = (text) => By.xpath(`//*[normalize-space(text())='${text}']`);
const waitFor = (locator, ms = PATIENCE_MS) => app.driver.wait(until.elementLocated(locator), ms);
const click = async (text) => (await waitFor(button(text))).click();
const storedRefreshToken = async () => (await app.invoke("secure_load_token", { key: "refresh_token" })).value;

/** Reads the QR code from a screenshot of the window: light modules on the dialog's dark frame. */
async function readShownQr() {
  const png = PNG.sync.read(Buffer.from(await app.driver.takeScreenshot(), "base64"));
  return jsQR(new Uint8ClampedArray(png.data), png.width, png.height, { inversionAttempts: "attemptBoth" });
}

async function shownDeviceCode() {
  await waitFor(By.css("img[alt='登录二维码']"));
  // The element may be in the page a frame before it is painted.
  const qr = await app.driver.wait(readShownQr, PATIENCE_MS, "the QR image does not decode");
  const code = new URL(qr.data).searchParams.get("code");
  assert.match(code, /^device-code-\d+$/);
  return code;
}

test("QR login: a denied and an expired code offer a new one; an approved one shows the nickname", async () => {
  await click("扫码登录");
  const first = await shownDeviceCode();
  await app.screenshotAtBothSizes("account-login-dialog");
  service.deny(first);
  await waitFor(textOf("登录请求被拒绝"));
  await click("重新生成二维码");
  const second = await shownDeviceCode();
  service.expire(second);
  await waitFor(textOf("二维码已过期"));
  await click("重新生成二维码");
  const third = await shownDeviceCode();
  assert.equal(new Set([first, second, third]).size, 3);
  service.approve(third);
  await waitFor(button("测试球员"));
  assert.equal((await app.driver.findElements(By.css("[role='dialog']"))).length, 0);
  const polls = service.log.filter((r) => r.path === "/auth/device/token").map((r) => r.status);
  assert.deepEqual(polls.slice(-3), [428, 428, 200]);
  assert.ok(service.log.every((r) => r.contentType === "application/json"));
  assert.equal(typeof (await storedRefreshToken()), "string");
});

test("after a restart the login is restored from the keyring", async () => {
  await app.quit();
  const refreshesBefore = service.log.filter((r) => r.path === "/auth/refresh").length;
  app = await launchApp({ env });
  const name = await waitFor(button("测试球员"));
  assert.equal(await name.getAttribute("title"), "测试球员（K0042）");
  assert.equal(service.log.filter((r) => r.path === "/auth/refresh" && r.status === 200).length, refreshesBefore + 1);
});

test("the library renews an expired access token once and lists 21 sessions over two pages", async () => {
  service.expireAccessTokens();
  const from = service.log.length;
  await click("云端球局");
  await waitFor(textOf("1 / 2"));
  const rows = () => app.driver.findElements(By.css(".session-row"));
  assert.equal((await rows()).length, 20);
  assert.deepEqual(
    service.log.slice(from).map((r) => `${r.method} ${r.path}${r.query} ${r.status}`),
    ["GET /recordings?page=1&limit=20 401", "POST /auth/refresh 200", "GET /recordings?page=1&limit=20 200"],
  );
  await app.screenshotAtBothSizes("account-library");
  await click("下一页");
  await waitFor(textOf("2 / 2"));
  assert.equal((await rows()).length, 1);
  await click("上一页");
  await waitFor(textOf("1 / 2"));
});

test("opening a session loads its marks and its received video into the editor", async () => {
  const dataDir = await app.driver.executeAsyncScript(
    "const done = arguments[arguments.length - 1]; window.__KESTROVA__.appDataDir().then(done, (e) => done(String(e)));",
  );
  const media = join(dataDir, "media", SEEDED);
  mkdirSync(media, { recursive: true });
  const run = spawnSync("ffmpeg", [
    "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", join(media, "match.mp4"),
  ], { timeout: PATIENCE_MS });
  assert.equal(run.status, 0, String(run.stderr));

  await (await waitFor(By.xpath("//button[contains(@class,'session-row')][.//*[text()='周末友谊赛']]"))).click();
  await waitFor(By.xpath("//*[@data-testid='video-list']//*[normalize-space(text())='match.mp4']"));
  const marks = await waitFor(By.css("[data-testid='marker-zone']"));
  assert.match(await marks.getAttribute("textContent"), /周末友谊赛3 个打点 · 足球/);
  assert.equal((await app.driver.findElements(By.css("[role='alert']"))).length, 0);
  await app.screenshotAtBothSizes("account-session-opened");
});

test("logout clears the keyring entry and returns to the login button", async () => {
  await click("测试球员");
  await click("退出登录");
  await waitFor(button("扫码登录"));
  assert.equal(await storedRefreshToken(), null);
});
