// Exports in step, through the page's own pipelines with real ffmpeg. Each
// source shows its frame number and beeps at every whole second (av_sync.mjs),
// so a clip's first frame and every part's sync can be read back from the file.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp } from "../harness.mjs";
import { runExport } from "../export_driver.mjs";
import { makeCodedCamera, measureSync, readFrameCodes } from "../av_sync.mjs";
import { mediaTiming } from "../media_checks.mjs";

const AAC_FRAME_MS = (1024 / 48000) * 1000;
const x264 = ["-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p"];

let app;
let dir;
let camera; // 25 fps, 48 kHz AAC, B-frames, a key frame a second
let phone; // 30 fps, 44.1 kHz AAC in a MOV

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "kestrova-export-sync-"));
  camera = makeCodedCamera(dir, "camera.mp4", { rate: 25, seconds: 60, video: x264 });
  phone = makeCodedCamera(dir, "phone.mov", { size: "480x270", rate: 30, seconds: 30, sampleRate: 44100, video: x264, gop: 30 });
  app = await launchApp();
});

after(async () => {
  await app?.quit();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/**
 * The sync of every beep, grouped by the part (of the given lengths, in
 * seconds) it sounds in. A part that began inside a beep would seem to start
 * one: the plans here start on a beep or outside them.
 */
function syncByPart(path, lengths, rateOfPart) {
  const ends = lengths.map((_, i) => lengths.slice(0, i + 1).reduce((a, b) => a + b, 0));
  const partAt = (t) => Math.max(0, ends.findIndex((end) => t < end));
  const parts = lengths.map(() => []);
  for (const m of measureSync(path, (t) => rateOfPart(partAt(t)))) parts[partAt(m.at)].push(m.syncMs);
  return parts;
}

const worst = (values) => values.reduce((w, v) => (Math.abs(v) > Math.abs(w) ? v : w), 0);

/** Each clip's length in seconds once re-encoded to whole frames of the target. */
const wholeFrameLengths = (clips, target) => {
  const frame = target.fpsDen / target.fpsNum;
  return clips.map((c) => Math.round((c.endMs - c.startMs) / 1000 / frame) * frame);
};

/** Every beep of every part within one AAC frame of its picture, and at least two beeps heard per part. */
function assertEveryPartInStep(parts, label) {
  for (const [i, syncs] of parts.entries()) {
    assert.ok(syncs.length >= 2, `${label} part ${i + 1}: beeps heard ${syncs}`);
    for (const sync of syncs) assert.ok(Math.abs(sync) <= AAC_FRAME_MS, `${label} part ${i + 1} off by ${sync} ms: ${parts}`);
  }
}

// Starts between frames as well as on them, lengths that are no whole number of AAC frames.
const compilations = [
  { name: "nine re-encoded parts of a 25 fps camera", source: () => camera, rate: 25, count: 9, trimmed: true },
  { name: "five stream-copied parts of a 30 fps, 44.1 kHz phone", source: () => phone, rate: 30, count: 5, trimmed: false },
];

for (const c of compilations) {
  test(`${c.name} are each in step in the compilation as their clip alone`, async () => {
    const clips = Array.from({ length: c.count }, (_, i) => {
      const startMs = 1_300 + i * 5_000 + (i % 3) * 170;
      return { cam: "c", dot: i + 1, startMs, endMs: startMs + 3_000 + (i % 4) * 330, trimmed: c.trimmed };
    });
    const run = await runExport(app, "single", { cameras: [{ id: "c", path: c.source() }], clips, mode: "both" });
    assert.equal(run.ok, true, run.error);
    assert.equal(run.result.clipPaths.length, c.count);

    const alone = run.result.clipPaths.map((path) => worst(measureSync(path, c.rate).map((m) => m.syncMs)));
    const lengths = run.result.clipPaths.map((path) => mediaTiming(path).video.end);
    const joined = syncByPart(run.result.mergedPath, lengths, () => c.rate).map(worst);
    console.log(`${c.name}: clips alone (ms) ${alone.join(", ")}; compilation parts (ms) ${joined.join(", ")}`);
    for (const [i, sync] of joined.entries()) {
      assert.ok(Math.abs(sync) <= AAC_FRAME_MS, `part ${i + 1} off by ${sync} ms: ${joined}`);
      assert.ok(Math.abs(sync - alone[i]) <= 3, `part ${i + 1} at ${sync} ms, its clip alone at ${alone[i]} ms`);
    }

    // Every part opens on its clip's first frame and shows each of its frames once, in order; a
    // frame-exact part opens on the first frame the source shows at or after its plan.
    const sourceFrames = readFrameCodes(c.source());
    const joinedCodes = readFrameCodes(run.result.mergedPath).map((f) => f.code);
    let at = 0;
    for (const [i, path] of run.result.clipPaths.entries()) {
      const own = readFrameCodes(path).map((f) => f.code);
      assert.deepEqual(joinedCodes.slice(at, at + own.length), own, `part ${i + 1}'s frames in the compilation`);
      if (c.trimmed) {
        const planned = sourceFrames.find((f) => f.pts >= clips[i].startMs / 1000 - 0.0004).code;
        assert.deepEqual(own, Array.from({ length: own.length }, (_, k) => planned + k), `part ${i + 1}'s frames from its plan`);
      }
      at += own.length;
    }
    assert.equal(at, joinedCodes.length, "frames of the compilation beyond its parts");
  });
}

test("an interleaved compilation of a camera and a phone keeps every part in step", async () => {
  const savePath = join(dir, "interleaved.mp4");
  const cameras = [{ id: "a", path: camera }, { id: "b", path: phone }];
  const clips = [
    { cam: "a", dot: 1, startMs: 2_000, endMs: 5_500 },
    { cam: "b", dot: 1, startMs: 2_200, endMs: 5_600 },
    { cam: "a", dot: 2, startMs: 9_460, endMs: 12_830 },
    { cam: "b", dot: 2, startMs: 9_400, endMs: 13_000 },
  ];
  const run = await runExport(app, "interleaved", { cameras, clips, savePath });
  assert.equal(run.ok, true, run.error);
  const parts = syncByPart(savePath, wholeFrameLengths(clips, run.result.target), (i) => (clips[i].cam === "a" ? 25 : 30));
  console.log(`interleaved parts (ms): ${parts.map(worst).join(", ")}`);
  assertEveryPartInStep(parts, "interleaved");
});

test("each camera's own compilation keeps every part in step", async () => {
  const rootFolder = join(dir, "per-camera");
  const cameras = [{ id: "a", path: camera }, { id: "b", path: phone }];
  const clips = [
    { cam: "a", dot: 1, startMs: 1_300, endMs: 4_470 },
    { cam: "a", dot: 2, startMs: 7_240, endMs: 10_000 },
    { cam: "a", dot: 3, startMs: 15_500, endMs: 18_800 },
    { cam: "b", dot: 1, startMs: 1_200, endMs: 4_400 },
    { cam: "b", dot: 2, startMs: 7_000, endMs: 10_600 },
    { cam: "b", dot: 3, startMs: 15_400, endMs: 18_800 },
  ];
  const run = await runExport(app, "perAngle", { cameras, clips, mode: "merged", rootFolder });
  assert.equal(run.ok, true, run.error);
  assert.equal(run.result.clipPaths.length, 2);
  for (const [n, path] of run.result.clipPaths.entries()) {
    const own = clips.filter((c) => c.cam === cameras[n].id);
    const parts = syncByPart(path, wholeFrameLengths(own, run.result.target), () => (n === 0 ? 25 : 30));
    console.log(`camera ${cameras[n].id} compilation parts (ms): ${parts.map(worst).join(", ")}`);
    assertEveryPartInStep(parts, `camera ${cameras[n].id}`);
  }
});

// The same 25 fps picture and beeps in each container the studio opens, with
// codecs such files carry; MPEG-TS with a key frame every 12 frames, as camcorders write.
const containers = [
  { ext: "mp4", video: x264, audio: ["-c:a", "aac"] },
  { ext: "mov", video: x264, audio: ["-c:a", "pcm_s16le"] },
  { ext: "mkv", video: x264, audio: ["-c:a", "aac"] },
  { ext: "avi", video: ["-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"], audio: ["-c:a", "pcm_s16le"] },
  { ext: "flv", video: x264, audio: ["-c:a", "aac"], sampleRate: 44100 },
  { ext: "webm", video: ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-pix_fmt", "yuv420p"], audio: ["-c:a", "libopus"] },
  { ext: "wmv", video: ["-c:v", "wmv2", "-q:v", "3"], audio: ["-c:a", "wmav2"], sampleRate: 44100 },
  { ext: "ts", video: x264, audio: ["-c:a", "ac3"], gop: 12 },
];

test("a frame-exact clip starts on its planned frame, each frame once, in every container", async () => {
  const [startMs, endMs] = [3_600, 15_600];
  const problems = [];
  for (const shape of containers) {
    const source = makeCodedCamera(dir, `shape.${shape.ext}`, { seconds: 22, gop: 25, ...shape });
    const clips = [{ cam: "s", dot: 1, startMs, endMs, trimmed: true }];
    const run = await runExport(app, "single", { cameras: [{ id: "s", path: source }], clips, mode: "clips" });
    assert.equal(run.ok, true, `${shape.ext}: ${run.error}`);
    // The planned frame is the first the source shows at or after the plan, on its own time line.
    const planned = readFrameCodes(source).find((f) => f.pts >= startMs / 1000 - 0.0004).code;
    const codes = readFrameCodes(run.result.clipPaths[0]).map((f) => f.code);
    const sourceSync = worst(measureSync(source, 25).map((m) => m.syncMs));
    const clipSync = worst(measureSync(run.result.clipPaths[0], 25).map((m) => m.syncMs));
    const repeats = codes.filter((c, i) => i > 0 && c === codes[i - 1]).length;
    console.log(`${shape.ext}: first frame ${codes[0] - planned} off the planned ${planned} (${codes[0] - (startMs / 1000) * 25} off ` +
      `${(startMs / 1000) * 25}), ${repeats} repeated, ${codes.length} frames, sync ${clipSync} ms (source ${sourceSync})`);
    const expected = Array.from({ length: 300 }, (_, i) => planned + i);
    if (codes.join() !== expected.join()) problems.push(`${shape.ext}: frames ${codes.slice(0, 4)}...${codes.slice(-2)}`);
    // Decoders read a few codecs' own delay differently (AC-3's 256 samples): 6 ms apart at most.
    if (Math.abs(clipSync - sourceSync) > 6) problems.push(`${shape.ext}: sync ${clipSync} ms, the source's ${sourceSync} ms`);
  }
  assert.deepEqual(problems, []);
});

test("a stream copy of MPEG-TS starts at or before its plan", async () => {
  const source = makeCodedCamera(dir, "camcorder.ts", { seconds: 22, gop: 12, video: x264, audio: ["-c:a", "ac3"] });
  const clips = [{ cam: "s", dot: 1, startMs: 3_600, endMs: 15_600 }];
  const run = await runExport(app, "single", { cameras: [{ id: "s", path: source }], clips, mode: "clips" });
  assert.equal(run.ok, true, run.error);
  assert.deepEqual(run.progress.map((p) => p.action), ["射门"]);
  const codes = readFrameCodes(run.result.clipPaths[0]).map((f) => f.code);
  assert.ok(codes[0] <= 90, `first frame ${codes[0]}, planned 90`);
  assert.ok(codes.at(-1) >= 389, `last frame ${codes.at(-1)}, planned 389`);
});

test("a variable-rate phone clip lasts its plan and its sound ends with its picture", async () => {
  // Stored at 30 fps with 3 frames in 32 left out: 27.19 fps on average.
  const source = makeCodedCamera(dir, "vfr.mp4", {
    size: "480x270", rate: 30, seconds: 20, sampleRate: 44100, video: x264, gop: 30,
    vfr: "eq(mod(n,32),5)+eq(mod(n,32),16)+eq(mod(n,32),27)",
  });
  const clips = [{ cam: "p", dot: 1, startMs: 3_600, endMs: 14_400, trimmed: true }];
  const run = await runExport(app, "single", { cameras: [{ id: "p", path: source }], clips, mode: "clips" });
  assert.equal(run.ok, true, run.error);
  const timing = mediaTiming(run.result.clipPaths[0]);
  const length = timing.video.end - timing.video.start;
  const syncs = measureSync(run.result.clipPaths[0], 30).map((m) => m.syncMs);
  console.log(`variable rate: lasts ${length.toFixed(4)} s, sound ends ${((timing.audio.end - timing.video.end) * 1000).toFixed(1)} ms after the picture, sync ${syncs.join(", ")} ms`);
  assert.ok(Math.abs(length - 10.8) <= 1 / 60 + 1e-6, `lasts ${length} s: ${JSON.stringify(timing)}`);
  assert.ok(Math.abs(timing.audio.end - timing.video.end) <= AAC_FRAME_MS / 1000, JSON.stringify(timing));
  assert.ok(syncs.length >= 9 && syncs.every((s) => Math.abs(s) <= AAC_FRAME_MS), `sync ${syncs}`);
});
