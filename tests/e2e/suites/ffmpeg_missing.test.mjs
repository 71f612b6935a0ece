// Without ffmpeg anywhere the host searches, the page says why in its banner
// and the header keeps waiting; the rest of the page stays usable.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { launchApp, PATIENCE_MS } from "../harness.mjs";

let app;
before(async () => {
  app = await launchApp({ hideTools: ["ffmpeg", "ffprobe"] });
});
after(async () => {
  await app?.quit();
});

test("the banner shows the native not-found text and the header keeps waiting", async () => {
  const check = await app.invoke("check_ffmpeg");
  assert.equal(check.ok, false, "ffmpeg was found although hidden");
  const banner = await app.driver.wait(async () => (await app.driver.findElements(By.css('[role="alert"]')))[0], PATIENCE_MS);
  const message = await banner.findElement(By.css(".error-banner-message")).getText();
  assert.equal(message, check.error);
  assert.equal(await app.driver.findElement(By.css(".ffmpeg-status")).getText(), "FFmpeg 检测中…");
  const start = await app.driver.findElement(By.css(".primary-button"));
  assert.equal(await start.getText(), "请先安装 FFmpeg");
  await app.screenshotAtBothSizes("editor-ffmpeg-missing");

  await banner.findElement(By.css("button")).click();
  assert.deepEqual(await app.driver.findElements(By.css('[role="alert"]')), []);
  assert.equal(await app.driver.findElement(By.css(".ffmpeg-status")).getText(), "FFmpeg 检测中…");
});
