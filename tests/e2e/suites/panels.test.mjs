// The side panels with real files: a mark file and videos dropped from a file
// manager, the planned clips in the table, a filter toggle and a lead-in
// change re-planning them, and the matrix once a second camera joins.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, until } from "selenium-webdriver";
import { dropFiles } from "../drag.mjs";
import { launchApp, PATIENCE_MS } from "../harness.mjs";

let app;
let dir;

/** A 60 s video from ffmpeg's test sources, small and quick to encode. */
function makeVideo(name, size) {
  const path = join(dir, name);
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
    `testsrc=size=${size}:rate=10:duration=60`, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path],
  { timeout: PATIENCE_MS });
  assert.equal(run.status, 0, String(run.stderr));
  return path;
}

/** Three marks in the phone app's plain record format, far enough apart for one clip each. */
function makeMarks(name) {
  const start = Date.parse("2024-05-01T10:00:00Z");
  const mark = (id, seconds, action) => ({
    id, action, recording_time: seconds * 1000, timestamp: new Date(start + seconds * 1000).toISOString(),
  });
  const path = join(dir, name);
  writeFileSync(path, JSON.stringify({
    sport_type: "足球",
    dot_records: [mark(1, 12, "射门"), mark(2, 30, "进球"), mark(3, 50, "射门")],
  }));
  return path;
}

const by = {
  tableRows: By.css('[aria-label="剪辑预览"] .clip-table tbody tr:not([aria-hidden])'),
  matrixRows: By.css('[aria-label="剪辑预览"] .matrix tbody tr:not([aria-hidden])'),
};

/** Each row's cells, each cell's text with its blanks collapsed, joined by one blank. */
async function rowTexts(locator) {
  return app.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((tr) =>
       [...tr.querySelectorAll("td")].map((td) => td.textContent.replace(/\\s+/g, " ").trim()).join(" "));`,
    locator.value,
  );
}

async function waitForRows(locator, count, message) {
  await app.driver.wait(async () => (await app.driver.findElements(locator)).length === count, PATIENCE_MS, message);
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-panels-e2e-"));
  app = await launchApp();
  await app.driver.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
  await app.driver.wait(until.elementLocated(By.xpath("//*[text()='FFmpeg ✓']")), PATIENCE_MS);
});

after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test("a dropped video and mark file plan one clip per mark in the table", async () => {
  await dropFiles([makeMarks("比赛打点.json"), makeVideo("主机位.mp4", "320x240")]);
  await waitForRows(by.tableRows, 3, "the clip table did not list the three planned clips");
  await app.screenshotAtBothSizes("panels-one-video-planned");
  assert.deepEqual(await rowTexts(by.tableRows), [
    "1 射门 00:12.0 00:02.0-00:14.0 12秒",
    "2 进球 00:30.0 00:20.0-00:32.0 12秒",
    "3 射门 00:50.0 00:40.0-00:52.0 12秒",
  ]);
  const zone = await app.driver.findElement(By.css('[data-testid="marker-zone"]'));
  assert.equal(await zone.getAttribute("textContent"), "📍比赛打点.json3 个打点 · 足球点击或拖入更换");
  const start = await app.driver.findElement(By.css(".editor-right .primary-button"));
  assert.equal(await start.getText(), "生成片段+合集（3 个片段）");
  assert.equal(await start.isEnabled(), true);
});

test("turning an action off and changing the lead-in re-plan the clips", async () => {
  await app.driver.findElement(By.xpath("//button[starts-with(., '▶ 动作筛选')]")).click();
  await app.driver.findElement(By.xpath("//button[text()='进球 (1)']")).click();
  await waitForRows(by.tableRows, 2, "turning 进球 off did not remove its clip");
  const lead = await app.driver.findElement(By.css('input[aria-label="前"]'));
  await lead.clear();
  await lead.sendKeys("3");
  await app.driver.wait(async () => (await rowTexts(by.tableRows))[0]?.includes("00:09.0-00:14.0"), PATIENCE_MS,
    "the new lead-in did not reach the plan");
  assert.deepEqual(await rowTexts(by.tableRows), [
    "1 射门 00:12.0 00:09.0-00:14.0 5秒",
    "2 射门 00:50.0 00:47.0-00:52.0 5秒",
  ]);
  assert.equal(await lead.getAttribute("value"), "3");
  await app.screenshotAtBothSizes("panels-one-video");
});

test("a second camera turns the table into the matrix and offers the several-camera compilation", async () => {
  await dropFiles([makeVideo("机位B.mp4", "640x360")]);
  await waitForRows(by.matrixRows, 3, "the matrix did not list the marks");
  await app.driver.findElement(By.xpath("//button[text()='多视角合集']")).click();
  const chosen = await app.driver.wait(until.elementLocated(By.css('.cell-button[data-chosen="default"]')), PATIENCE_MS);
  assert.equal(await chosen.getAttribute("title"), "默认轮转选用该机位");
  const start = await app.driver.findElement(By.css(".editor-right .primary-button"));
  assert.match(await start.getText(), /^生成多视角合集（\d+ 个片段）$/);
  const warnings = await app.driver.findElement(By.css('[aria-label="多视角剪辑提示"]'));
  assert.equal(await warnings.getAttribute("textContent"), "多视角剪辑提示规格不一致（将自动重编码）机位B.mp4: 分辨率 640×360 ≠ 320×240");
  await app.screenshotAtBothSizes("panels-two-cameras");
});

/** Where an element stands in the visible part of the editor's right column, and how many lines a text in it takes. */
function placeInRightColumn(selector, textSelector) {
  return app.driver.executeScript(
    `const el = document.querySelector(arguments[0]);
     if (!el) return null;
     const column = el.closest(".editor-right").getBoundingClientRect();
     const box = el.getBoundingClientRect();
     const text = arguments[1] ? el.querySelector(arguments[1]) : null;
     let lines = null;
     if (text) {
       const range = document.createRange();
       range.selectNodeContents(text);
       lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
     }
     return { inView: box.top >= column.top - 0.5 && box.bottom <= column.bottom + 0.5, lines };`,
    selector,
    textSelector ?? null,
  );
}

test("a running export's progress and its result stay in view of the right column, at both window sizes", async () => {
  const summary = await app.driver.findElement(By.css('[data-testid="marker-zone"] .marker-zone-text .small'));
  assert.equal(await summary.getAttribute("title"), "3 个打点 · 足球");

  await app.driver.findElement(By.xpath("//button[text()='片段+合集']")).click();
  // Measured two frames after the panel first shows, as the user sees it.
  await app.driver.executeScript(`
    document.querySelector(".editor-right").scrollTop = 0;
    window.__progressPlace = null;
    const observer = new MutationObserver(() => {
      const panel = document.querySelector(".editor-right .progress-panel");
      if (!panel || window.__progressPlace) return;
      window.__progressPlace = "pending";
      observer.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const column = panel.closest(".editor-right").getBoundingClientRect();
        const box = panel.getBoundingClientRect();
        window.__progressPlace = { inView: box.top >= column.top - 0.5 && box.bottom <= column.bottom + 0.5 };
      }));
    });
    observer.observe(document.querySelector(".editor-right"), { childList: true, subtree: true });`);
  const start = await app.driver.findElement(By.css(".editor-right .primary-button"));
  assert.equal(await start.getText(), "生成各机位片段+合集");
  await start.click();
  await app.driver.wait(until.elementLocated(By.css(".editor-right .result-card")), 180000, "the export did not finish");
  assert.deepEqual(await app.driver.executeScript("return window.__progressPlace"), { inView: true });
  assert.deepEqual(await placeInRightColumn(".editor-right .result-card"), { inView: true, lines: null });
  await app.driver.findElement(By.xpath("//button[text()='继续剪辑']")).click();

  // At each size, from the top of the column: the longest step label the
  // several-camera export reports, then its result.
  const job = (script) => app.driver.executeScript(
    `const job = window.__KESTROVA_AUTOMATION__.stores.exportJob.getState(); ${script}`);
  for (const [width, height] of [[960, 620], [1280, 800]]) {
    await app.driver.manage().window().setRect({ x: 0, y: 0, width, height });
    await app.driver.executeScript('document.querySelector(".editor-right").scrollTop = 0;');
    await job('job.startProcessing(); job.setProgress({ current: 12, total: 12, action: "合并 B 机位合集 · 机位B.mp4" });');
    await app.driver.wait(until.elementLocated(By.css(".editor-right .progress-panel")), PATIENCE_MS);
    let file = await app.screenshot(`panels-two-cameras-progress-${width}x${height}`);
    assert.deepEqual(await placeInRightColumn(".editor-right .progress-panel", ".progress-count"), { inView: true, lines: 1 }, file);
    await job('job.setCompleted("/tmp/out", 12, 0, null);');
    await app.driver.wait(until.elementLocated(By.css(".editor-right .result-card")), PATIENCE_MS);
    file = await app.screenshot(`panels-two-cameras-result-${width}x${height}`);
    assert.deepEqual(await placeInRightColumn(".editor-right .result-card"), { inView: true, lines: null }, file);
    await job("job.resetJob();");
  }
});
