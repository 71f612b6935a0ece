// The page's export pipelines with real ffmpeg: clips and compilations from
// cameras that differ in size, frame rate, rotation and sound, measured with
// ffprobe to one frame.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp } from "../harness.mjs";
import { ffmpeg, makeCamera, runExport } from "../export_driver.mjs";
import { exactnessProblems, mediaTiming } from "../media_checks.mjs";

let app;
let dir;
let camA; // 640x360, 30 fps, sound
let camB; // 480x270, 25 fps, turned a quarter, silent
let camC; // 320x240, 30000/1001 fps, sound

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-export-e2e-"));
  camA = makeCamera(dir, "A 主机位.mp4", { size: "640x360", rate: 30, seconds: 40 });
  camB = makeCamera(dir, "B.mp4", { size: "480x270", rate: 25, seconds: 40, audio: false, rotate: 90 });
  camC = makeCamera(dir, "C.mov", { size: "320x240", rate: "30000/1001", seconds: 40, gop: 300 });
  app = await launchApp();
});

after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

function assertExact(path, planned, label = path) {
  const timing = mediaTiming(path);
  assert.deepEqual(exactnessProblems(timing, { duration: planned }), [], `${label}: ${JSON.stringify(timing)}`);
  return timing;
}

test("two cameras of different size, rate and sound join into one compilation of the target format", async () => {
  const savePath = join(dir, "多视角.mp4");
  const cameras = [{ id: "a", path: camA }, { id: "b", path: camB, speed: 0.5 }];
  const clips = [
    { cam: "a", dot: 1, startMs: 2_000, endMs: 4_000 },
    { cam: "b", dot: 1, startMs: 2_100, endMs: 4_100 },
    { cam: "a", dot: 2, startMs: 9_300, endMs: 11_800, action: "进球" },
    { cam: "b", dot: 2, startMs: 9_400, endMs: 11_900, action: "进球" },
  ];
  const run = await runExport(app, "interleaved", { cameras, clips, savePath });
  assert.equal(run.ok, true, run.error);
  assert.equal(run.result.collectionPath, savePath);
  assert.deepEqual(readdirSync(dir).filter((n) => n.startsWith(".tmp_")), []);

  const timing = assertExact(savePath, 2 + 4 + 2.5 + 5, "compilation");
  assert.deepEqual([timing.width, timing.height, timing.rFrameRate], [640, 360, "30/1"]);
  assert.equal(timing.videoStreams, 1);
  assert.equal(timing.audioStreams, 1);
});

test("every re-encoded clip starts and ends on its plan, at its speed", async () => {
  const rootFolder = join(dir, "per-camera");
  const cameras = [{ id: "a", path: camA, speed: 2 }, { id: "b", path: camB, speed: 0.5 }, { id: "c", path: camC }];
  const clips = [
    { cam: "a", dot: 1, startMs: 1_537, endMs: 4_211 },
    { cam: "a", dot: 2, startMs: 20_003, endMs: 21_100 },
    { cam: "b", dot: 1, startMs: 1_637, endMs: 4_211 },
    { cam: "c", dot: 1, startMs: 7_777, endMs: 9_999 },
  ];
  const run = await runExport(app, "perAngle", { cameras, clips, mode: "clips", rootFolder });
  assert.equal(run.ok, true, run.error);
  const speedOf = { a: 2, b: 0.5, c: 1 };
  const expected = clips.map((c) => (c.endMs - c.startMs) / 1000 / speedOf[c.cam]);
  assert.equal(run.result.clipPaths.length, 4);
  run.result.clipPaths.forEach((path, i) => assertExact(path, expected[i]));
});

test("one video, both: a trimmed clip makes every clip frame-exact, and the compilation keeps sound with picture", async () => {
  const clips = [
    { cam: "c", dot: 1, startMs: 3_210, endMs: 6_000 },
    { cam: "c", dot: 2, startMs: 12_345, endMs: 14_000, trimmed: true },
    { cam: "c", dot: 3, startMs: 30_001, endMs: 33_333 },
  ];
  const run = await runExport(app, "single", { cameras: [{ id: "c", path: camC }], clips, mode: "both" });
  assert.equal(run.ok, true, run.error);
  assert.deepEqual(run.progress.map((p) => p.action), ["射门（帧精确）", "射门（帧精确）", "射门（帧精确）", "合并高光合集"]);
  run.result.clipPaths.forEach((path, i) => assertExact(path, (clips[i].endMs - clips[i].startMs) / 1000));
  assert.ok(run.result.mergedPath && existsSync(run.result.mergedPath));
  assertExact(run.result.mergedPath, (2_790 + 1_655 + 3_332) / 1000, "compilation");
});

test("50 clips of three unlike cameras, one silent, join without sound drifting from picture", async () => {
  const savePath = join(dir, "fifty.mp4");
  const cameras = [{ id: "a", path: camA }, { id: "b", path: camB, speed: 0.5 }, { id: "c", path: camC, speed: 2 }];
  const ids = ["a", "b", "c"];
  const speed = { a: 1, b: 0.5, c: 2 };
  const clips = Array.from({ length: 50 }, (_, i) => {
    const startMs = 500 + i * 683;
    return { cam: ids[i % 3], dot: Math.floor(i / 3) + 1, startMs, endMs: startMs + 1_000 + (i % 7) * 37 };
  });
  const run = await runExport(app, "interleaved", { cameras, clips, savePath });
  assert.equal(run.ok, true, run.error);
  const planned = clips.reduce((s, c) => s + (c.endMs - c.startMs) / 1000 / speed[c.cam], 0);
  const timing = mediaTiming(savePath);
  const frame = 1 / 30;
  assert.ok(Math.abs(timing.audio.end - timing.video.end) <= frame, JSON.stringify(timing));
  // Every clip is whole frames, so the compilation may differ from the plan by half a frame per clip at most.
  assert.ok(Math.abs(timing.video.end - planned) <= (clips.length * frame) / 2, `${timing.video.end} vs ${planned}`);
  assert.deepEqual([timing.width, timing.height, timing.rFrameRate, timing.audioStreams], [640, 360, "30/1", 1]);
});

test("a camera's MOV with PCM sound is cut by stream copy into clips with AAC sound, and leaves nothing half-made", async () => {
  const mov = join(dir, "camera-pcm.mov");
  ffmpeg(
    "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=12",
    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12",
    "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", mov,
  );
  const clips = [
    { cam: "m", dot: 1, startMs: 1_000, endMs: 4_000 },
    { cam: "m", dot: 2, startMs: 6_000, endMs: 9_000 },
  ];
  const run = await runExport(app, "single", { cameras: [{ id: "m", path: mov }], clips, mode: "clips" });
  assert.equal(run.ok, true, run.error);
  assert.deepEqual(run.progress.map((p) => p.action), ["射门", "射门"]);
  assert.equal(run.result.clipPaths.length, 2);
  for (const path of run.result.clipPaths) {
    const timing = mediaTiming(path);
    assert.deepEqual([timing.videoStreams, timing.audioStreams], [1, 1], path);
    assert.ok(timing.audio.end > 2.9, `${path}: ${JSON.stringify(timing)}`);
  }
  const left = readdirSync(run.result.outputDir);
  assert.deepEqual(left.filter((n) => n.startsWith(".") || statSync(join(run.result.outputDir, n)).size === 0), []);
});
