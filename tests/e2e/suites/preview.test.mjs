// The player, the camera grid and the timeline in the real web view, with
// videos made by ffmpeg: direct playback, proxies, a split recording, frame
// steps, seeking from the timeline and trimming; plus the measured figures
// (grid drift, seek latency, timeline response with 2,000 marks), printed as
// "measured:" lines.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PNG } from "pngjs";
import { By, Key, Origin, until } from "selenium-webdriver";
import { launchApp, PATIENCE_MS } from "../harness.mjs";

let app;
let dir;
let cacheHome;

function ffmpeg(...args) {
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args], { timeout: 600000 });
  assert.equal(run.status, 0, String(run.stderr));
}

/** A test picture with a tone; `codec` args choose the encoding. */
function makeVideo(name, { seconds = 6, size = "320x240", source = "testsrc", codec = ["-c:v", "libx264", "-pix_fmt", "yuv420p"], audio = ["-c:a", "aac"] } = {}) {
  const path = join(dir, name);
  ffmpeg(
    "-f", "lavfi", "-i", `${source}=size=${size}:rate=25:duration=${seconds}`,
    "-f", "lavfi", "-i", `sine=frequency=440:duration=${seconds}`,
    ...codec, ...audio, "-shortest", path,
  );
  return path;
}

/** Runs `body` (an async function's text, arguments in `args`) in the page and returns its value. */
async function page(body, ...args) {
  const result = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.from(arguments).slice(0, -1);
     const t = window.__KESTROVA_AUTOMATION__;
     const project = t.stores.project, editor = t.stores.editor;
     (async () => { ${body} })().then((value) => done({ value }), (e) => done({ error: String(e && e.stack || e) }));`,
    ...args,
  );
  if (result.error) throw new Error(result.error);
  return result.value;
}

async function until_(script, message, timeout = PATIENCE_MS, ...args) {
  const start = Date.now();
  for (;;) {
    const value = await page(script, ...args);
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error(`timed out: ${message}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function resetProject() {
  await page(`
    editor.getState().setPlaying(false);
    editor.getState().setPreviewMode("single");
    for (const v of project.getState().videos) project.getState().removeVideo(v.id);
    // Removing the active video leaves its id behind; the next video added becomes active only without one.
    editor.setState({ activeVideoId: null });
    return true;`);
}

async function addVideos(...paths) {
  for (const path of paths) await page(`await t.addVideoFile(args[0]); return true;`, path);
  return page(`return project.getState().videos.map((v) => v.id);`);
}

const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-preview-e2e-"));
  cacheHome = join(dir, "cache");
  app = await launchApp({ env: { XDG_CACHE_HOME: cacheHome } });
  await app.driver.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
  // The page's own waits (a grid playing for 10 s, tiles settling) take far longer on a loaded machine.
  await app.driver.manage().setTimeouts({ script: 3 * PATIENCE_MS });
});

after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test("an H.264 MP4 plays directly with sound, seeks and steps by frames", async () => {
  await resetProject();
  // Long enough that it is still playing after the screenshots, however slowly a busy machine takes them.
  const path = makeVideo("直接 播放.mp4", { seconds: 60 });
  await addVideos(path);
  const video = await app.driver.wait(until.elementLocated(By.css('[data-testid="single-video"]')), PATIENCE_MS);
  assert.match(await video.getAttribute("src"), /%E7%9B%B4%E6%8E%A5%20%E6%92%AD%E6%94%BE\.mp4$/);
  assert.equal((await app.driver.findElements(By.xpath("//*[text()='预览代理 · 导出用原片']"))).length, 0);

  // Started by the page's state, not by a gesture on the element: the host's policy must let sound play.
  await page(`editor.getState().setPlaying(true); return true;`);
  const playing = `const v = document.querySelector('[data-testid="single-video"]');
    return editor.getState().isPlaying && !v.paused && !v.muted && v.currentTime`;
  const reached = await until_(`${playing} > 0.8 && v.currentTime;`, "playback with sound");
  const shown = await app.driver.findElement(By.css('[data-testid="transport-time"]')).getText();
  assert.match(shown, /^00:[0-5][0-9]\.\d \/ 01:00\.0$/);
  await app.screenshotAtBothSizes("preview-single-playing");
  // Resizing the window for the screenshots neither paused nor stopped it.
  await until_(`${playing} > args[0];`, "playback going on after the screenshots", PATIENCE_MS, reached);

  // A pause stores where playback got to.
  await page(`editor.getState().setPlaying(false); return true;`);
  const paused = await until_(`const v = document.querySelector('[data-testid="single-video"]'); return v.paused && Math.abs(editor.getState().playheadMs - v.currentTime * 1000) < 1 && editor.getState().playheadMs;`, "pause snapshot");
  assert.ok(paused > 800, `paused at ${paused}`);

  const id = await page(`return editor.getState().activeVideoId;`);
  await page(`editor.getState().requestSeek(args[0], 3000); return true;`, id);
  await until_(`const v = document.querySelector('[data-testid="single-video"]'); return !v.seeking && Math.abs(v.currentTime - 3) < 0.001;`, "seek to 3 s");

  // 25 fps: each step is 40 ms from the stored playhead.
  const body = await app.driver.findElement(By.css("body"));
  for (const [key, expected] of [["ARROW_RIGHT", 3.04], ["ARROW_RIGHT", 3.08], ["ARROW_LEFT", 3.04]]) {
    await app.driver.actions().sendKeys(await import("selenium-webdriver").then((m) => m.Key[key])).perform();
    const time = await until_(
      `const v = document.querySelector('[data-testid="single-video"]'); return !v.seeking && Math.abs(v.currentTime - args[0]) < 0.0015 && v.currentTime;`,
      `frame step to ${expected}`, PATIENCE_MS, expected,
    );
    assert.ok(Math.abs(time - expected) < 0.0015, `${key}: ${time}`);
  }
  void body;

  // A seek to the very end shows the last frame, and the player can still be sought back.
  await page(`editor.getState().requestSeek(args[0], project.getState().videos[0].durationMs); return true;`, id);
  const end = await until_(`const v = document.querySelector('[data-testid="single-video"]'); return !v.seeking && v.currentTime > 59.9 && v.currentTime;`, "seek to the end");
  // The last frame shows from a frame before the end: a step back shows the frame before it.
  await app.driver.actions().sendKeys(Key.ARROW_LEFT).perform();
  await until_(`const v = document.querySelector('[data-testid="single-video"]'); return !v.seeking && Math.abs(v.currentTime - (args[0] - 0.04)) < 0.0015;`,
    `a step back from the end to ${end - 0.04}`, PATIENCE_MS, end);
  await page(`editor.getState().requestSeek(args[0], 3000); return true;`, id);
  await until_(`const v = document.querySelector('[data-testid="single-video"]'); return !v.seeking && Math.abs(v.currentTime - 3) < 0.001;`, "seek back from the end");
});

test("a VP9 MKV plays through a proxy and shows its progress", async () => {
  await resetProject();
  const path = makeVideo("vp9 source.mkv", {
    seconds: 20, size: "1280x720", codec: ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "1M"], audio: ["-c:a", "libopus"],
  });
  await page(`
    window.__proxySeen = [];
    window.__proxyUnsub = editor.subscribe((s) => {
      for (const st of s.proxyByVideo.values()) window.__proxySeen.push(st.state === "generating" ? st.progress : st.state);
    });
    const seenText = [];
    window.__progressTexts = seenText;
    new MutationObserver(() => {
      const el = document.querySelector('[data-testid="proxy-progress"]');
      if (el) seenText.push(el.textContent);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
    return true;`);
  await addVideos(path);
  const state = await until_(`const p = [...editor.getState().proxyByVideo.values()][0]; return p && p.state !== "generating" && p;`, "proxy job", 3 * PATIENCE_MS)
    .catch(async (e) => { throw new Error(e.message + await page(`return JSON.stringify([[...editor.getState().proxyByVideo], project.getState().videos.map(v => [v.path, v.vCodec]), window.__proxySeen.slice(-5)]);`)); });
  assert.equal(state.state, "ready", JSON.stringify(state));
  const video = await app.driver.wait(until.elementLocated(By.css('[data-testid="single-video"]')), PATIENCE_MS);
  await app.driver.findElement(By.xpath("//*[text()='预览代理 · 导出用原片']"));
  const { seen, texts } = await page(`window.__proxyUnsub(); return { seen: window.__proxySeen, texts: window.__progressTexts };`);
  assert.ok(seen.some((p) => typeof p === "number" && p > 0 && p < 1), `progress ${JSON.stringify(seen.slice(0, 20))}`);
  assert.equal(seen.at(-1), "ready");
  assert.ok(texts.some((t) => /^正在生成预览（\d+%）该格式无法直接预览/.test(t)), JSON.stringify(texts.slice(0, 3)));
  assert.match(await video.getAttribute("src"), /proxies%2F[0-9a-f]{16}\.mp4$/);
  const id = await page(`return editor.getState().activeVideoId;`);
  await page(`editor.getState().requestSeek(args[0], 12000); return true;`, id);
  await until_(`const v = document.querySelector('[data-testid="single-video"]'); return v.readyState >= 2 && !v.seeking && Math.abs(v.currentTime - 12) < 0.05;`, "seek in the proxy");
});

test("a recording of two files plays through its joined preview and seeks across the gap", async () => {
  await resetProject();
  const first = makeVideo("seg-1.mp4", { seconds: 3 });
  const second = makeVideo("seg-2.mp4", { seconds: 3, source: "smptebars" });
  const [probed] = await addVideos(first);
  // The probed first file becomes a recording of two files with a 7 s gap, as the camera-folder import makes it.
  const id = await page(`
    const [probed, a, b] = args;
    const v = project.getState().videos.find((x) => x.id === probed);
    project.getState().removeVideo(probed);
    const split = { ...v, id: "split-recording", durationMs: 13000, fileName: "分段录制", segments: [
      { path: a, startMs: 0, durationMs: 3000 }, { path: b, startMs: 10000, durationMs: 3000 }] };
    project.getState().addVideo(split);
    editor.getState().setActiveVideo(split.id);
    return split.id;`, probed, first, second);
  await until_(`return editor.getState().proxyByVideo.get(args[0])?.state === "ready";`, "joined preview", 3 * PATIENCE_MS, id);
  const proxies = join(cacheHome, "com.kestrova.studio", "proxies");
  const joined = existsSync(proxies) ? readdirSync(proxies).filter((n) => n.startsWith("virtual_")) : [];
  assert.equal(joined.length, 1, `proxy folder: ${existsSync(proxies) ? readdirSync(proxies) : "missing"}`);
  await until_(`const v = document.querySelector('[data-testid="single-video"]'); return v && v.readyState >= 1 && Math.abs(v.duration - 6) < 0.3;`, "joined file of 6 s");

  // 11 s on the recording's time line is 1 s into the second file: 4 s into the joined one.
  await page(`editor.getState().requestSeek(args[0], 11000); return true;`, id);
  await until_(`const v = document.querySelector('[data-testid="single-video"]'); return !v.seeking && Math.abs(v.currentTime - 4) < 0.05;`, "seek across the gap");
  await page(`editor.getState().setPlaying(true); return true;`);
  await until_(`return document.querySelector('[data-testid="single-video"]').currentTime > 4.3;`, "playing in the second file");
  await page(`editor.getState().setPlaying(false); return true;`);
  const stored = await until_(`return !editor.getState().isPlaying && editor.getState().playheadMs > 11000 && editor.getState().playheadMs;`, "paused on the recording's time line");
  // A slow machine may get to the end (6 s of the joined file, 13 s of the recording) before the pause.
  assert.ok(stored > 11200 && stored <= 13000, `stored ${stored}`);
});

/** Marks every `stepMs` from `fromMs`, `count` of them, for the page's setMarker. */
function marksDoc(count, fromMs, stepMs) {
  const dots = Array.from({ length: count }, (_, i) => ({
    id: i + 1, action: ["射门", "进球", "犯规"][i % 3], timestamp: new Date(1_700_000_000_000 + fromMs + i * stepMs).toISOString(),
    recordingTimeMs: fromMs + i * stepMs,
  }));
  return { sportType: "足球", dotRecords: dots, candidateHighlights: [], scoreUpdates: [], totalDots: count };
}

async function clickAt(x, y) {
  await app.driver.actions().move({ origin: Origin.VIEWPORT, x: Math.round(x), y: Math.round(y) }).click().perform();
}

/**
 * Clicks track `index` at video time ms; resolves {delays, stalled}: the delays until each listed video element
 * reported "seeked", and how many were sought but had not reported it within the wait's limit. Under heavy load
 * WebKit's media pipeline now and then never finishes a paused element's seek; that is the web view's, and it is
 * counted, while an element the page never sought fails the wait.
 */
async function seekLatencyFromTimeline(index, ms, selector) {
  const point = await page(`
    const [index, ms, selector] = args;
    const v = project.getState().videos[index];
    const area = document.querySelectorAll('[data-testid="timeline-track"] .timeline-track-area')[index];
    const scroller = document.querySelector('[data-testid="timeline-scroller"]');
    const pps = editor.getState().pxPerSecond;
    const starts = project.getState().videos.map((x) => -x.timeOffsetMs);
    const origin = Math.min(0, ...starts);
    const x = ((ms - v.timeOffsetMs) - origin) * pps / 1000;
    scroller.scrollLeft = Math.max(0, x - 200);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const rect = area.getBoundingClientRect();
    for (let i = 0; i < 1000 && [...document.querySelectorAll(selector)].some((e) => e.seeking); i++) await new Promise((r) => setTimeout(r, 20));
    window.__seeks = [];
    window.__sought = 0;
    window.__clickAt = null;
    document.addEventListener("click", (e) => { window.__clickAt = performance.now(); window.__dbg = [e.clientX, e.clientY, e.target.className, rect.left, rect.top]; }, { capture: true, once: true });
    // Each element's first "seeking" and "seeked" after the click count; those of a seek still settling before it do not.
    for (const el of document.querySelectorAll(selector)) {
      const onSeeking = () => {
        if (window.__clickAt === null) return;
        window.__sought++;
        el.removeEventListener("seeking", onSeeking);
      };
      const onSeeked = () => {
        if (window.__clickAt === null) return;
        window.__seeks.push(performance.now() - window.__clickAt);
        el.removeEventListener("seeked", onSeeked);
      };
      el.addEventListener("seeking", onSeeking);
      el.addEventListener("seeked", onSeeked);
    }
    return { x: rect.left + x, y: rect.top + rect.height / 2, count: document.querySelectorAll(selector).length };`, index, ms, selector);
  await clickAt(point.x, point.y);
  const state = `return JSON.stringify({ clickAt: window.__clickAt, click: window.__dbg, sought: window.__sought, seeks: window.__seeks,
    elements: [...document.querySelectorAll(args[0])].map((v) => [v.currentTime, v.seeking, v.readyState, v.paused]) });`;
  try {
    const delays = await until_(`return window.__seeks.length >= args[0] && window.__seeks;`, "seeked after a timeline click", PATIENCE_MS, point.count);
    return { delays, stalled: 0 };
  } catch (e) {
    const seen = JSON.parse(await page(state, selector));
    if (seen.sought < point.count) throw new Error(`${e.message}: not every element was sought: ${JSON.stringify(seen)}`);
    return { delays: seen.seeks, stalled: point.count - seen.seeks.length };
  }
}

test("timeline: a click seeks the player and dragging a clip's edge trims it", async () => {
  await resetProject();
  const path = makeVideo("时间轴.mp4", { seconds: 20 });
  const [id] = await addVideos(path);
  await page(`project.getState().setMarker("/m/marks.json", "marks.json", args[0]); return true;`, marksDoc(2, 15000, 1000));
  await app.driver.wait(until.elementLocated(By.css('[data-testid="clip-block"]')), PATIENCE_MS);

  // Clicks off the planned clips: a click on a clip seeks to its in-point.
  const free = await page(`
    const clips = project.getState().segments;
    return [1000, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 17000, 19000].filter((t) => !clips.some((c) => c.startMs - 200 <= t && t <= c.endMs + 200));`);
  assert.ok(free.length >= 3, JSON.stringify(free));
  const delays = [];
  let stalled = 0;
  for (const ms of free) {
    const seek = await seekLatencyFromTimeline(0, ms, '[data-testid="single-video"]');
    delays.push(...seek.delays);
    stalled += seek.stalled;
    const at = await page(`return [document.querySelector('[data-testid="single-video"]').currentTime, editor.getState().playheadMs, editor.getState().pendingSeekMs, window.__dbg];`);
    assert.ok(Math.abs(at[0] * 1000 - ms) < 60, `clicked ${ms}, player at ${JSON.stringify(at)}`);
  }
  console.log(`measured: single player seek after a timeline click, median ${median(delays).toFixed(1)} ms (${delays.map((d) => d.toFixed(1)).join(", ")}); ${stalled} seeks unfinished after ${PATIENCE_MS} ms`);

  // Out-handle of the one clip: 40 px left at 20 px/s is 2 s earlier.
  const before = await page(`return project.getState().segments.find((c) => c.sourceVideoId === args[0]);`, id);
  const handle = await app.driver.findElement(By.css('[data-testid="clip-block"] [data-edge="out"]'));
  const rect = await handle.getRect();
  await app.driver.actions()
    .move({ origin: Origin.VIEWPORT, x: Math.round(rect.x + 3), y: Math.round(rect.y + rect.height / 2) })
    .press().move({ origin: Origin.VIEWPORT, x: Math.round(rect.x + 3 - 40), y: Math.round(rect.y + rect.height / 2), duration: 200 })
    .release().perform();
  const trim = await until_(`const o = [...editor.getState().segmentOverrides.values()][0]; return o ?? false;`, "trim stored");
  assert.equal(trim.startMs, before.startMs);
  assert.equal(trim.endMs, Math.round((before.endMs - 2000) / 100) * 100);
  assert.equal(await app.driver.findElement(By.css('[data-testid="clip-block"]')).getAttribute("data-amber"), "true");
  // Every move sought to the edge being dragged.
  assert.equal(await page(`return editor.getState().playheadMs;`), trim.endMs);
});

test("grid of four cameras: sync while playing, seek latency, and a timeline of 2,000 marks", async () => {
  const cams = [];
  // A key frame every second, as action cameras write them: a seek decodes at most a second of pictures.
  for (let i = 1; i <= 4; i++) {
    cams.push(makeVideo(`cam${i}.mp4`, { seconds: 20, size: "640x360", source: i % 2 ? "testsrc" : "testsrc2", codec: ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"] }));
  }
  const { ids, offsets } = await openGrid(cams, [0, 1000, -500, 2000], marksDoc(1, 19000, 1000));

  // Seek latency of all four tiles from a timeline click on the master's track.
  const perTile = [];
  const firstTile = [];
  let stalledTiles = 0;
  const gridFree = await page(`
    const clips = project.getState().segments.filter((c) => c.sourceVideoId === args[0]);
    return [4000, 9000, 14000, 6000, 11000, 2500, 16000, 8000].filter((t) => !clips.some((c) => c.startMs - 200 <= t && t <= c.endMs + 200)).slice(0, 5);`, ids[0]);
  for (const ms of gridFree) {
    const { delays, stalled } = await seekLatencyFromTimeline(0, ms, ".grid-tile video");
    stalledTiles += stalled;
    if (stalled === 0) perTile.push(Math.max(...delays));
    firstTile.push(Math.min(...delays));
    await new Promise((r) => setTimeout(r, 300));
  }
  console.log(`measured: grid, timeline click to the first tile's seeked, median ${median(firstTile).toFixed(1)} ms; to the last of four, median ${median(perTile).toFixed(1)} ms (${perTile.map((d) => d.toFixed(1)).join(", ")}); ${stalledTiles} tile seeks unfinished after ${PATIENCE_MS} ms`);

  // Script time of a zoom step and a scroll: from the input to the end of the DOM update.
  await page(`project.getState().setMarker("/m/many.json", "many.json", args[0]); return true;`, marksDoc(2000, 0, 1200));
  const timing = await page(`
    const content = document.querySelector('[data-testid="timeline"]');
    const scroller = document.querySelector('[data-testid="timeline-scroller"]');
    const plus = document.querySelector('button[title="放大（Ctrl+滚轮）"]');
    const minus = document.querySelector('button[title="缩小（Ctrl+滚轮）"]');
    const settle = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    // From the input event's dispatch (a scroll event comes with the next frame) to the end of the DOM update it caused.
    async function measure(act, eventName) {
      let t0 = 0, t1 = 0;
      const start = () => { if (!t0) t0 = performance.now(); };
      window.addEventListener(eventName, start, { capture: true });
      // One input's update is committed at once, so its mutations arrive in the first delivery.
      const mo = new MutationObserver(() => { if (!t1) t1 = performance.now(); });
      mo.observe(content, { subtree: true, childList: true, attributes: true, characterData: true });
      act();
      await settle();
      mo.disconnect();
      window.removeEventListener(eventName, start, { capture: true });
      return t0 && t1 ? t1 - t0 : null;
    }
    const result = {};
    for (const [name, pps] of [["at 20 px/s", 20], ["at 2 px/s", 2]]) {
      editor.getState().setPxPerSecond(pps);
      await settle();
      const zooms = [], scrolls = [];
      for (let i = 0; i < 10; i++) {
        zooms.push(await measure(() => plus.click(), "click"));
        zooms.push(await measure(() => minus.click(), "click"));
        // Back and forth, so every step really scrolls.
        const target = i % 2 ? scroller.scrollLeft - 290 - i * 10 : scroller.scrollLeft + 310 + i * 10;
        scrolls.push(await measure(() => { scroller.scrollLeft = target; }, "scroll"));
      }
      result[name] = { zooms: zooms.filter((t) => t !== null), scrolls: scrolls.filter((t) => t !== null), dots: [...document.querySelectorAll('[data-testid="timeline-marks"]')].reduce((n, c) => n + Number(c.dataset.marks), 0) };
    }
    editor.getState().setPxPerSecond(40);
    scroller.scrollLeft = 0;
    editor.getState().requestSeek(editor.getState().activeVideoId, 6000);
    await settle();
    return result;`);
  for (const [name, r] of Object.entries(timing)) {
    const text = (xs) => `median ${median(xs).toFixed(1)} ms, 90th percentile ${percentile(xs, 0.9).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms (n=${xs.length})`;
    console.log(`measured: timeline (4 cameras, 2,000 marks) ${name}, ${r.dots} mark lines drawn: zoom step ${text(r.zooms)}; scroll ${text(r.scrolls)}`);
  }
  await until_(`return [...document.querySelectorAll('.grid-tile video')].every((e) => !e.seeking && e.readyState >= 2);`, "tiles showing the new moment");
  await new Promise((r) => setTimeout(r, 300));
  await app.screenshotAtBothSizes("preview-timeline-zoomed");

  // The grid plays last: on a loaded machine WebKit now and then never finishes a paused tile's seek, so far
  // only once the grid has played, and the seeks above would wait for it.
  await page(`project.getState().setMarker("/m/many.json", "many.json", args[1]); editor.getState().requestSeek(args[0], 2000); return true;`, ids[0], marksDoc(1, 19000, 1000));
  await until_(
    `return [...document.querySelectorAll('.grid-tile video')].every((e) => !e.seeking && e.readyState >= 2) && Math.abs(document.querySelector('.grid-tile video[data-video-id="' + args[0] + '"]').currentTime - 2) < 0.001;`,
    "tiles at 2 s", PATIENCE_MS, ids[0],
  );

  // How far followers drift depends on how busy the machine is, so it is a figure. What is asserted is the rule:
  // a follower knocked further off than a playing follower may be is sought back, never left to run on its own.
  // It is knocked behind, which a follower still seeking or stalled never closes by itself, and it must be back
  // while the master still plays: a master at its end stops the grid, and the paused rule would seek it too.
  const sync = await page(`
    const [ids, offsets] = args;
    const els = ids.map((id) => document.querySelector('.grid-tile video[data-video-id="' + id + '"]'));
    const durs = project.getState().videos.map((v) => v.durationMs);
    const targetOf = (i) => Math.min(durs[i], Math.max(0, els[0].currentTime * 1000 - offsets[0] + offsets[i]));
    const driftOf = (i) => Math.abs(els[i].currentTime * 1000 - targetOf(i));
    // The followers' seeks while the grid plays, and how many of them came before the one before had landed.
    const seeks = { all: 0, piled: 0 };
    for (const e of els.slice(1)) {
      let landing = false;
      e.addEventListener("seeking", () => { seeks.all++; if (landing) seeks.piled++; landing = true; });
      e.addEventListener("seeked", () => { landing = false; });
    }
    editor.getState().setPlaying(true);
    const samples = [];
    // What each tile lets be heard, every 100 ms from the start: only the master, ever. WebKit's player now and
    // then reports a follower unmuted (the element takes that over); at volume 0 it is silent all the same.
    const sound = [];
    let unmutedFollowers = 0;
    const t0 = performance.now();
    await new Promise((resolve) => {
      const timer = setInterval(() => {
        const elapsed = performance.now() - t0;
        sound.push(els.map((e) => (e.muted || e.volume === 0 ? "silent" : "heard")).join(" "));
        unmutedFollowers += els.slice(1).filter((e) => !e.muted).length;
        if (elapsed > 1000) for (let i = 1; i < 4; i++) samples.push(driftOf(i));
        if (elapsed >= 10000) { clearInterval(timer); resolve(); }
      }, 100);
    });
    const playing = els.map((e) => !e.paused);
    const knockedWhilePlaying = !els[0].paused;
    els[1].currentTime = Math.max(0, targetOf(1) - 2000) / 1000;
    const knocked = driftOf(1);
    const k0 = performance.now();
    let resyncMs = null;
    while (resyncMs === null && !els[0].paused && performance.now() - k0 < args[3]) {
      await new Promise((r) => setTimeout(r, 20));
      if (driftOf(1) < args[2] && !els[0].paused) resyncMs = performance.now() - k0;
    }
    return { samples, sound, unmutedFollowers, playing, knockedWhilePlaying, knocked, resyncMs, masterAt: els[0].currentTime, seeks };`, ids, offsets, 300, PATIENCE_MS);
  await app.screenshotAtBothSizes("preview-grid-four");
  await page(`editor.getState().setPlaying(false); return true;`);
  console.log(`measured: the tiles' sound sampled ${sync.sound.length} times while the grid played; a follower reported unmuted (at volume 0) ${sync.unmutedFollowers} times`);
  console.log(`measured: the followers were sought ${sync.seeks.all} times while the grid played (the knock included), ${sync.seeks.piled} of them before their previous seek had landed`);
  console.log(`measured: grid drift over ${sync.samples.length} follower samples after the first second: median ${median(sync.samples).toFixed(1)} ms, max ${Math.max(...sync.samples).toFixed(1)} ms; a follower knocked ${sync.knocked.toFixed(0)} ms behind was back within 300 ms ${sync.resyncMs === null ? "never" : `after ${sync.resyncMs.toFixed(0)} ms`}`);
  assert.deepEqual(sync.playing, [true, true, true, true]);
  assert.deepEqual([...new Set(sync.sound)], ["heard silent silent silent"], "who is heard while the grid plays");
  assert.ok(sync.knockedWhilePlaying && sync.knocked > 1500, JSON.stringify(sync));
  assert.notEqual(sync.resyncMs, null, `a follower knocked ${sync.knocked} ms behind was not sought back while the master played: ${JSON.stringify(sync)}`);

  // Once paused, every follower is sought to where the master's moment puts it, to the paused rule's 50 ms.
  await until_(`return !editor.getState().isPlaying && [...document.querySelectorAll('.grid-tile video')].every((e) => e.paused);`, "grid paused");
  await until_(`
    const [ids, offsets] = args;
    const els = ids.map((id) => document.querySelector('.grid-tile video[data-video-id="' + id + '"]'));
    const durs = project.getState().videos.map((v) => v.durationMs);
    const mark = els[0].currentTime * 1000 - offsets[0];
    return [1, 2, 3].every((i) => Math.abs(els[i].currentTime * 1000 - Math.min(durs[i], Math.max(0, mark + offsets[i]))) <= 51);`,
  "followers lined up with the paused master", PATIENCE_MS, ids, offsets).catch(async (e) => {
    const seen = await page(`return JSON.stringify(args[0].map((id) => {
      const v = document.querySelector('.grid-tile video[data-video-id="' + id + '"]');
      return { currentTime: v.currentTime, seeking: v.seeking, paused: v.paused, ended: v.ended, readyState: v.readyState, duration: v.duration };
    }));`, ids);
    throw new Error(`${e.message}: ${seen}`);
  });
});

/**
 * Mean brightness (0-255) of the middle of each grid tile's picture, from a
 * screenshot of the window: the canvas route is closed, as the media server's
 * URLs are another origin without CORS and taint a canvas.
 */
async function tileBrightness() {
  const tiles = await page(`
    return [...document.querySelectorAll('.grid-tile video')].map((v) => {
      const r = v.getBoundingClientRect();
      return { id: v.dataset.videoId, x: r.x, y: r.y, w: r.width, h: r.height, scale: devicePixelRatio };
    });`);
  const png = PNG.sync.read(Buffer.from(await app.driver.takeScreenshot(), "base64"));
  return tiles.map((t) => {
    let sum = 0;
    let n = 0;
    // The middle fifth of the picture: inside the letterbox bars, clear of the labels.
    for (let y = Math.round((t.y + t.h * 0.4) * t.scale); y < (t.y + t.h * 0.6) * t.scale; y += 2) {
      for (let x = Math.round((t.x + t.w * 0.4) * t.scale); x < (t.x + t.w * 0.6) * t.scale; x += 2) {
        const i = (y * png.width + x) * 4;
        sum += (png.data[i] + png.data[i + 1] + png.data[i + 2]) / 3;
        n++;
      }
    }
    return { id: t.id, brightness: sum / n };
  });
}

// With GStreamer's GL video sink, WebKitGTK 2.50 on Mesa's software
// rasterizer now and then left a video without a picture after a seek while
// paused: the element reported the frame (readyState, seeked,
// requestVideoFrameCallback) but the compositor showed an empty layer. The
// suites run without that sink (run-e2e.sh), where the frame is kept.
test("grid: every tile shows its camera's picture after seeks while paused", async () => {
  const cams = [];
  for (let i = 1; i <= 4; i++) {
    cams.push(makeVideo(`tile${i}.mp4`, { seconds: 12, size: "640x360", source: i % 2 ? "testsrc" : "testsrc2", codec: ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"] }));
  }
  const { ids } = await openGrid(cams, [0, 1000, -500, 2000], null);
  // One seek blanks a tile only now and then, so several are checked.
  const blank = [];
  for (const ms of [6000, 3000, 8500, 4000, 7000, 2000]) {
    await page(`editor.getState().requestSeek(args[0], args[1]); return true;`, ids[0], ms);
    await until_(
      `return [...document.querySelectorAll('.grid-tile video')].every((e) => !e.seeking && e.readyState >= 2) && Math.abs(document.querySelector('.grid-tile video[data-video-id="' + args[0] + '"]').currentTime * 1000 - args[1]) < 1;`,
      `tiles at ${ms} ms`, PATIENCE_MS, ids[0], ms,
    );
    // testsrc and testsrc2 are mid-grey on average; a missing picture is the tile's black ground. A busy
    // machine paints the sought frame late, while a lost one never comes: the tiles are looked at until
    // all show a picture, for longer than any paint takes.
    let dark = [];
    for (const start = Date.now(); Date.now() - start < PATIENCE_MS; await new Promise((r) => setTimeout(r, 500))) {
      dark = (await tileBrightness()).filter((t) => t.brightness < 30);
      if (dark.length === 0) break;
    }
    for (const t of dark) blank.push(`tile ${ids.indexOf(t.id) + 1} at ${ms} ms (brightness ${t.brightness.toFixed(0)})`);
    if (dark.length) await app.screenshot(`preview-grid-blank-${ms}`);
  }
  assert.deepEqual(blank, [], "tiles without a picture after a paused seek");
});

// Pictures that carry their own frame number, so a screenshot tells which
// frame each tile shows: across the middle fifth of the picture a row of 16
// cells, white and black at each end as a frame for the reader, the 12 between
// them the frame number in binary, highest bit first. 25 fps, a key frame a second.
const NUMBERED_FPS = 25;
const NTSC_FPS = 30000 / 1001;
const CELLS = 16;
const bandCell = "floor(X*16/W)";
const bandLuma = `if(eq(${bandCell},0)+eq(${bandCell},14),235,if(eq(${bandCell},1)+eq(${bandCell},15),16,if(mod(floor(N/pow(2,13-${bandCell})),2),235,16)))`;

/** `rate` as ffmpeg reads it, `perSecond` frames to a key frame. */
function makeNumberedVideo(name, seconds, { rate = String(NUMBERED_FPS), perSecond = NUMBERED_FPS } = {}) {
  // Relative coordinates: the chroma planes are half the size of the luma plane.
  const band = "between(Y/H,0.4,0.6)";
  const path = join(dir, name);
  ffmpeg(
    "-f", "lavfi", "-i", `testsrc=size=320x240:rate=${rate}:duration=${seconds}`,
    "-f", "lavfi", "-i", `sine=frequency=440:duration=${seconds}`,
    "-vf", `format=yuv420p,geq=lum='if(${band},${bandLuma},lum(X,Y))':cb='if(${band},128,cb(X,Y))':cr='if(${band},128,cr(X,Y))'`,
    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", String(perSecond), "-c:a", "aac", "-shortest", path,
  );
  return path;
}

let numbered;
/** A 40 s and a 10 s camera and an 11 s one at 29.97 fps, with numbered frames, made once for the suite. */
function numberedCameras() {
  numbered ??= {
    long: makeNumberedVideo("long40.mp4", 40),
    short: makeNumberedVideo("short10.mp4", 10),
    ntsc: makeNumberedVideo("ntsc11.mp4", 11, { rate: "30000/1001", perSecond: 30 }),
  };
  return numbered;
}

/**
 * The frame number each grid tile shows, read from a screenshot of the window
 * (null where the row of cells cannot be read, e.g. a black tile), with what
 * the tile's element reports.
 */
async function tileFrames() {
  const tiles = await page(`
    return [...document.querySelectorAll('.grid-tile video')].map((v) => {
      const r = v.getBoundingClientRect();
      return { id: v.dataset.videoId, x: r.x, y: r.y, w: r.width, h: r.height, vw: v.videoWidth, vh: v.videoHeight,
        scale: devicePixelRatio, seeking: v.seeking, currentTime: v.currentTime, paused: v.paused };
    });`);
  const png = PNG.sync.read(Buffer.from(await app.driver.takeScreenshot(), "base64"));
  const luma = (x, y) => {
    let sum = 0;
    for (let dy = -1; dy <= 1; dy++) {
      for (let dx = -1; dx <= 1; dx++) {
        const i = ((Math.round(y) + dy) * png.width + Math.round(x) + dx) * 4;
        sum += (png.data[i] + png.data[i + 1] + png.data[i + 2]) / 3;
      }
    }
    return sum / 9;
  };
  return tiles.map((t) => {
    // The picture is fitted inside the element with its aspect ratio kept.
    const fit = Math.min(t.w / t.vw, t.h / t.vh);
    const [pw, ph] = [t.vw * fit, t.vh * fit];
    const [px, py] = [t.x + (t.w - pw) / 2, t.y + (t.h - ph) / 2];
    const cells = Array.from({ length: CELLS }, (_, i) => luma((px + ((i + 0.5) * pw) / CELLS) * t.scale, (py + ph / 2) * t.scale));
    const white = (v) => v > 170;
    const black = (v) => v < 85;
    const framed = white(cells[0]) && black(cells[1]) && white(cells[14]) && black(cells[15]) && cells.slice(2, 14).every((v) => white(v) || black(v));
    const frame = framed ? cells.slice(2, 14).reduce((n, v) => n * 2 + (white(v) ? 1 : 0), 0) : null;
    return { ...t, frame };
  });
}

/**
 * A new project of `cams` (the first is the master) at `offsets`, with the mark file `marks` unless it is
 * null, shown in the paused grid with every tile ready.
 */
async function openGrid(cams, offsets, marks) {
  await resetProject();
  const ids = await addVideos(...cams);
  await page(`
    const [ids, offsets, marks] = args;
    ids.forEach((id, i) => project.getState().setVideoTimeOffset(id, offsets[i]));
    if (marks) project.getState().setMarker("/m/marks.json", "marks.json", marks);
    editor.getState().setActiveVideo(ids[0]);
    editor.getState().setPreviewMode("grid");
    return true;`, ids, offsets, marks);
  await until_(`const v = [...document.querySelectorAll('.grid-tile video')]; return v.length === args[0] && v.every((e) => e.readyState >= 2);`,
    `${cams.length} tiles ready`, PATIENCE_MS, cams.length);
  const durations = await page(`return args[0].map((id) => project.getState().videos.find((v) => v.id === id).durationMs);`, ids);
  return { ids, offsets, durations };
}

const letter = (grid, id) => String.fromCharCode(65 + grid.ids.indexOf(id));

/** The frame tile i shows when the master is at ms: its own time, held within its camera. */
function expectedFrame(grid, i, ms) {
  const frameMs = 1000 / NUMBERED_FPS;
  const own = Math.min(grid.durations[i], Math.max(0, ms - grid.offsets[0] + grid.offsets[i]));
  return Math.min(Math.floor(own / frameMs + 1e-6), Math.round(grid.durations[i] / frameMs) - 1);
}

/**
 * Seeks the paused master to ms and looks at the tiles until each shows its frame (within two) and none is
 * seeking: a busy machine decodes and paints the sought frame late, while a frozen tile never shows it.
 * Resolves what was still wrong at the wait's limit, and how long the wait took.
 */
async function lookAfterSeek(grid, name, ms) {
  await page(`editor.getState().requestSeek(args[0], args[1]); return true;`, grid.ids[0], ms);
  const start = Date.now();
  let off = [];
  let shown = [];
  for (; Date.now() - start < PATIENCE_MS; await new Promise((r) => setTimeout(r, 300))) {
    shown = await tileFrames();
    off = shown.filter((t) => t.seeking || t.frame === null || Math.abs(t.frame - expectedFrame(grid, grid.ids.indexOf(t.id), ms)) > 2);
    if (off.length === 0) break;
  }
  const tookMs = Date.now() - start;
  await app.screenshot(`preview-grid-${name}-at-${ms}`);
  const text = (t) => `tile ${letter(grid, t.id)}: frame ${t.frame} (expected ${expectedFrame(grid, grid.ids.indexOf(t.id), ms)})`;
  console.log(`shown after a seek to ${ms} ms: ${shown.map(text).join(", ")}`);
  return { wrong: off.map((t) => `${text(t)} after a seek to ${ms} ms, currentTime ${t.currentTime}, seeking ${t.seeking}`), tookMs };
}

async function checkPausedSeeks(label, grid, seeks) {
  const wrong = [];
  for (const [n, ms] of seeks.entries()) wrong.push(...(await lookAfterSeek(grid, `${label}-${n + 1}`, ms)).wrong);
  assert.deepEqual(wrong, [], "tiles not showing the moment sought");
}

test("grid: paused seeks past the end of the shorter camera and back show each moment in both tiles", async () => {
  const { long, short } = numberedCameras();
  const grid = await openGrid([long, short], [0, 0], marksDoc(2, 15000, 1000));
  await checkPausedSeeks("two", grid, [4000, 8000, 25000, 4000, 8000, 2000]);

  // A seek the web view never finishes is recovered from. Held at its last frame, the short camera is sought to
  // its very end behind the page's back, which leaves WebKit's player unable to finish the next seek.
  await lookAfterSeek(grid, "two-held", 25000);
  await page(`const v = document.querySelector('.grid-tile video[data-video-id="' + args[0] + '"]');
    v.currentTime = v.duration;
    await new Promise((r) => v.addEventListener("seeked", r, { once: true }));
    return true;`, grid.ids[1]);
  const recovered = await lookAfterSeek(grid, "two-recovered", 3000);
  console.log(`measured: a tile whose seek the web view left unfinished showed the moment sought after ${recovered.tookMs} ms`);
  assert.deepEqual(recovered.wrong, [], "a tile left seeking");
});

test("grid of four with one short camera: a seek past the ends and back shows each moment in every tile", async () => {
  const { long, short } = numberedCameras();
  // Copies under other names are other videos of the project.
  const cams = [long, ...["b", "c"].map((n) => {
    const copy = join(dir, `long40-${n}.mp4`);
    copyFileSync(long, copy);
    return copy;
  }), short];
  // B runs a second ahead and reaches its end before the master; C half a second behind starts before its own start.
  const grid = await openGrid(cams, [0, 1000, -500, 2000], marksDoc(2, 15000, 1000));
  await checkPausedSeeks("four", grid, [4000, 12000, 39500, 3000, 7000, 200]);

  // A click on a follower makes it the master: its sound replaces the old master's.
  await app.driver.findElement(By.css(`.grid-tile:has(video[data-video-id="${grid.ids[1]}"])`)).click();
  await until_(`return document.querySelector('.grid-tile[data-master="true"] video').dataset.videoId === args[0];`, "tile B the master", PATIENCE_MS, grid.ids[1]);
  const sound = await page(`
    const samples = [];
    for (let i = 0; i < 10; i++) {
      samples.push(args[0].map((id) => { const v = document.querySelector('.grid-tile video[data-video-id="' + id + '"]'); return v.muted || v.volume === 0 ? "silent" : "heard"; }).join(" "));
      await new Promise((r) => setTimeout(r, 100));
    }
    return [...new Set(samples)];`, grid.ids);
  assert.deepEqual(sound, ["silent heard silent silent"]);
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A copy of `path` under another name: another video of the project. */
function copyOf(path, name) {
  const copy = join(dir, name);
  if (!existsSync(copy)) copyFileSync(path, copy);
  return copy;
}

/** From now on, counts the listed events of every tile's element, by video id (read with tileEventCounts). */
async function countTileEvents(...names) {
  await page(`
    window.__tileEvents = {};
    for (const v of document.querySelectorAll('.grid-tile video')) {
      const counts = (window.__tileEvents[v.dataset.videoId] = {});
      for (const name of args[0]) {
        counts[name] = 0;
        v.addEventListener(name, () => counts[name]++);
      }
    }
    return true;`, names);
}

const tileEventCounts = () => page(`return window.__tileEvents;`);

/**
 * Looks at the tiles until each one named in `expected` (frame by video id) shows exactly that frame and no
 * tile is seeking; a busy machine paints late, a tile that is wrong for good never gets there.
 */
async function waitForFrames(grid, expected, what) {
  const start = Date.now();
  let shown = [];
  for (; Date.now() - start < PATIENCE_MS; await sleep(300)) {
    shown = await tileFrames();
    if (shown.every((t) => !t.seeking && (expected[t.id] === undefined || t.frame === expected[t.id]))) return shown;
  }
  const text = (t) => `${letter(grid, t.id)}: frame ${t.frame} (expected ${expected[t.id]}), seeking ${t.seeking}, currentTime ${t.currentTime}`;
  throw new Error(`timed out: ${what}: ${shown.map(text).join("; ")}`);
}

const tileVideo = (id) => `document.querySelector('.grid-tile video[data-video-id="' + ${JSON.stringify(id)} + '"]')`;

test("grid: a camera that plays into its end is held at its last frame, and the next paused seek needs no reload", async () => {
  const { long, short } = numberedCameras();
  const grid = await openGrid([long, short], [0, 0], null);
  const [a, b] = grid.ids;
  await countTileEvents("loadstart", "ended");

  // Played right after a seek, the follower starts from the moment sought, not from where it was.
  const started = await page(`
    const [a, b] = [${tileVideo(a)}, ${tileVideo(b)}];
    editor.getState().requestSeek(args[0], 7000);
    editor.getState().setPlaying(true);
    for (let i = 0; i < 3000 && (a.paused || b.paused); i++) await new Promise((r) => setTimeout(r, 5));
    return [a.currentTime, b.currentTime, a.paused, b.paused];`, a);
  // Both were sought to 7 s; one that started from where it was would be seconds behind.
  assert.ok(!started[2] && !started[3] && Math.abs(started[1] - started[0]) < 1, `master and follower as they started: ${JSON.stringify(started)}`);

  // The short camera's end is at 10 s: it is stopped and held at its last frame while the master plays on.
  const held = await until_(`const [a, b] = [${tileVideo(a)}, ${tileVideo(b)}];
    return a.currentTime > 11 && !a.paused && { paused: b.paused, ended: b.ended, currentTime: b.currentTime, duration: b.duration };`,
  "the master playing past the short camera's end");
  assert.ok(held.paused && !held.ended, `the short camera past its end: ${JSON.stringify(held)}`);
  await waitForFrames(grid, { [b]: 249 }, "the short camera at its last frame while the master plays");

  // Held, it stays paused when the grid plays again, as long as the moment is past its end.
  await page(`editor.getState().setPlaying(false); return true;`);
  await until_(`return [...document.querySelectorAll('.grid-tile video')].every((e) => e.paused);`, "grid paused");
  const replayed = await page(`
    const [a, b] = [${tileVideo(a)}, ${tileVideo(b)}];
    editor.getState().setPlaying(true);
    for (let i = 0; i < 3000 && a.paused; i++) await new Promise((r) => setTimeout(r, 5));
    const seen = [];
    for (let i = 0; i < 20; i++) {
      await new Promise((r) => setTimeout(r, 50));
      seen.push([a.paused, b.paused, b.ended]);
    }
    editor.getState().setPlaying(false);
    return seen;`);
  assert.ok(replayed.some(([masterPaused]) => !masterPaused), `the master never played: ${JSON.stringify(replayed)}`);
  assert.deepEqual(replayed.filter(([, paused, ended]) => !paused || ended), [], "the short camera played on past its end");
  await until_(`return [...document.querySelectorAll('.grid-tile video')].every((e) => e.paused);`, "grid paused");

  const back = await lookAfterSeek(grid, "end-follower-back", 5000);
  console.log(`measured: after a camera was held at its end, the paused seek back showed every tile's moment after ${back.tookMs} ms`);
  assert.deepEqual(back.wrong, [], "tiles after the seek back");

  // The short camera as the master: the grid stops at its last frame, short of the media's end.
  await page(`editor.getState().setActiveVideo(args[0]); return true;`, b);
  const byShort = { ids: [b, a], offsets: [0, 0], durations: [grid.durations[1], grid.durations[0]] };
  assert.deepEqual((await lookAfterSeek(byShort, "end-master-before", 8500)).wrong, [], "tiles before playing the short master");
  await page(`editor.getState().setPlaying(true); return true;`);
  const stopped = await until_(`const m = ${tileVideo(b)};
    return !editor.getState().isPlaying && m.paused && { ended: m.ended, currentTime: m.currentTime, duration: m.duration, playheadMs: editor.getState().playheadMs };`,
  "the grid stopped by the master's end");
  assert.ok(!stopped.ended && Math.abs(stopped.playheadMs - stopped.currentTime * 1000) < 1, `the master at its end: ${JSON.stringify(stopped)}`);
  await waitForFrames(byShort, { [b]: 249 }, "the master at its last frame");
  const backFromEnd = await lookAfterSeek(byShort, "end-master-back", 5000);
  console.log(`measured: after the master stopped at its end, the paused seek back showed every tile's moment after ${backFromEnd.tookMs} ms`);
  assert.deepEqual(backFromEnd.wrong, [], "tiles after the seek back from the master's end");

  assert.deepEqual(await tileEventCounts(), { [a]: { loadstart: 0, ended: 0 }, [b]: { loadstart: 0, ended: 0 } }, "tiles that ended or were loaded again");
});

test("grid: every frame step moves a 29.97 fps follower with the 25 fps master, and a step back from the end shows the frame before", async () => {
  const { long, ntsc } = numberedCameras();
  const grid = await openGrid([long, ntsc], [0, 0], null);
  const [a, b] = grid.ids;
  const ntscFrame = (ms) => Math.floor((ms * NTSC_FPS) / 1000 + 1e-6);
  const frames = (ms) => ({ [a]: Math.round(ms / 40), [b]: ntscFrame(ms) });
  await page(`editor.getState().requestSeek(args[0], 9960); return true;`, a);
  await waitForFrames(grid, frames(9960), "both tiles at 9,960 ms");
  const button = (title) => app.driver.findElement(By.css(`.transport-bar button[title="${title}"]`)).click();
  const steps = [
    ["→", 10000, () => app.driver.actions().sendKeys(Key.ARROW_RIGHT).perform()],
    ["⏭", 10040, () => button("下一帧（→）")],
    ["⏮", 10000, () => button("上一帧（←）")],
  ];
  for (const [name, ms, press] of steps) {
    await press();
    await waitForFrames(grid, frames(ms), `both tiles after ${name} to ${ms} ms`);
  }

  await page(`editor.getState().requestSeek(args[0], project.getState().videos[0].durationMs); return true;`, a);
  await waitForFrames(grid, { [a]: 999 }, "the master's last frame at its end");
  await app.driver.actions().sendKeys(Key.ARROW_LEFT).perform();
  await waitForFrames(grid, { [a]: 998 }, "the frame before the last after ← at the end");
});

test("grid: cameras that change places keep their pictures, and choosing one by its card keeps the moment", async () => {
  const { long, short } = numberedCameras();
  const grid = await openGrid([long, copyOf(long, "long40-b.mp4"), short], [0, 1000, 0], null);
  const [a, b, c] = grid.ids;
  assert.deepEqual((await lookAfterSeek(grid, "places", 20000)).wrong, [], "tiles at 20 s");
  const at20 = { [a]: 500, [b]: 525, [c]: 249 };
  const cards = () => app.driver.findElements(By.css(".video-card"));
  const transport = () => app.driver.findElement(By.css('[data-testid="transport-time"]')).getText();

  // ↓ on the master's own card: A and B change places, nothing is sought.
  await (await (await cards())[0].findElement(By.css('button[title="下移"]'))).click();
  await until_(`return project.getState().videos[0].id === args[0];`, "B first", PATIENCE_MS, b);
  await waitForFrames(grid, at20, "every tile's picture after A and B changed places");
  await app.screenshotAtBothSizes("preview-grid-places-moved");
  const places = await page(`return args[0].map((id) => { const r = ${"document.querySelector('.grid-tile:has(video[data-video-id=\"' + id + '\"])')"}.getBoundingClientRect(); return [r.x, r.y]; });`, [b, a, c]);
  assert.ok(places[0][0] < places[1][0] && places[0][1] === places[1][1] && places[2][1] > places[0][1], `tiles B, A, C in reading order: ${JSON.stringify(places)}`);
  assert.equal(await transport(), "00:20.0 / 00:40.0");

  // A click on B's card makes it the master at the same moment: its own 21 s.
  await (await (await cards())[0].findElement(By.css(".video-card-name"))).click();
  await until_(`return document.querySelector('.grid-tile[data-master="true"] video').dataset.videoId === args[0];`, "tile B the master", PATIENCE_MS, b);
  await waitForFrames(grid, at20, "every tile's picture after B's card was clicked");
  await app.screenshotAtBothSizes("preview-grid-places-chosen");
  assert.equal(await transport(), "00:21.0 / 00:40.0");
});

test("grid: a camera that starts later waits at its first frame while the grid plays, then plays in step", async () => {
  const { long } = numberedCameras();
  // C's first frame is the master's moment 4 s.
  const grid = await openGrid([long, copyOf(long, "long40-c.mp4")], [0, -4000], null);
  const [a, c] = grid.ids;
  assert.deepEqual((await lookAfterSeek(grid, "late-start", 1000)).wrong, [], "tiles at 1 s");
  const run = await page(`
    const [a, c] = [${tileVideo(a)}, ${tileVideo(c)}];
    let seeks = 0;
    c.addEventListener("seeking", () => { if (a.currentTime < 3.9) seeks++; });
    const waiting = [];
    const t0 = performance.now();
    editor.getState().setPlaying(true);
    while (a.currentTime < 3.8 && performance.now() - t0 < args[0]) {
      await new Promise((r) => setTimeout(r, 50));
      if (a.currentTime < 3.8) waiting.push([a.currentTime, c.paused, c.currentTime]);
    }
    // In step: within the drift a playing follower is left at.
    let inStepAt = null;
    while (inStepAt === null && !a.paused && performance.now() - t0 < args[0]) {
      await new Promise((r) => setTimeout(r, 50));
      if (!c.paused && a.currentTime > 4.5 && Math.abs(c.currentTime - (a.currentTime - 4)) <= 0.08) inStepAt = a.currentTime;
    }
    editor.getState().setPlaying(false);
    return { seeks, moved: waiting.filter(([, paused, t]) => !paused || t !== 0), samples: waiting.length, inStepAt };`, PATIENCE_MS);
  console.log(`measured: a camera before its start sampled ${run.samples} times while it waited; in step from the master's ${run.inStepAt} s`);
  assert.equal(run.seeks, 0, "seeks of the waiting camera");
  assert.deepEqual(run.moved, [], "the waiting camera played or moved from its first frame");
  assert.notEqual(run.inStepAt, null, "the camera never played in step once the moment reached its start");
});
