// Runs the page's own export pipelines in the real app (through the hooks the
// page installs under WebDriver) and makes small test cameras with ffmpeg.
import { spawnSync } from "node:child_process";
import { join } from "node:path";

export function ffmpeg(...args) {
  const run = spawnSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args], { timeout: 600000 });
  if (run.status !== 0) throw new Error(String(run.stderr));
}

/** A test camera: size, rate, seconds, a tone or silence, and an optional rotation tag. */
export function makeCamera(dir, name, { size, rate, seconds, audio = true, rotate = 0, gop = 60, extra = [] }) {
  const path = join(dir, name);
  const plain = rotate ? join(dir, `plain-${name}`) : path;
  ffmpeg(
    "-f", "lavfi", "-i", `testsrc2=size=${size}:rate=${rate}:duration=${seconds}`,
    ...(audio ? ["-f", "lavfi", "-i", `sine=frequency=440:sample_rate=44100:duration=${seconds}`] : []),
    "-c:v", "libx264", "-preset", "ultrafast", "-g", String(gop), "-pix_fmt", "yuv420p", ...extra,
    ...(audio ? ["-c:a", "aac", "-shortest"] : []),
    plain,
  );
  if (rotate) ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v:0", `rotate=${rotate}`, path);
  return path;
}

// Probes each path, builds the page's video records, and runs one pipeline.
const RUN = `
  const [kind, request, done] = arguments;
  (async () => {
    const hooks = window.__KESTROVA_AUTOMATION__;
    const host = window.__KESTROVA__;
    const sources = [];
    for (const cam of request.cameras) {
      const meta = await host.invoke("ffmpeg_probe", { videoPath: cam.path });
      sources.push({ ...meta, id: cam.id, path: cam.path, fileName: cam.path.split("/").pop(),
        preSeconds: 0, postSeconds: 0, playbackSpeed: cam.speed ?? 1, selectedActions: null, selectedEndpoints: null,
        timeOffsetMs: 0, timeOffsetMode: "manual", segments: null });
    }
    const clip = (c) => ({ sourceVideoId: c.cam, sourceDotIds: [c.dot], actionType: c.action ?? "射门",
      startMs: c.startMs, endMs: c.endMs, dotTimeMs: c.startMs, actionCount: 1, ...(c.trimmed ? { forceReencode: true } : {}) });
    const progress = [];
    const report = (p) => progress.push(p);
    const started = performance.now();
    let result;
    if (kind === "single") {
      result = await hooks.runSingleVideoPipeline(sources[0], request.clips.map(clip), request.mode, report, sources[0].playbackSpeed);
    } else {
      const plan = {
        target: hooks.buildNormalizeTarget(sources),
        sourceById: new Map(sources.map((s) => [s.id, s])),
        segments: request.clips.map(clip),
        segmentsByVideo: new Map(sources.map((s) => [s.id, request.clips.filter((c) => c.cam === s.id).map(clip)])),
        warnings: [],
      };
      result = kind === "interleaved"
        ? await hooks.runMultiAngleInterleavedPipeline(plan, request.savePath, report)
        : await hooks.runPerAnglePipeline(plan, request.mode, request.rootFolder, report);
      result.target = plan.target;
    }
    return { ok: true, result, progress, ms: performance.now() - started };
  })().then(done, (e) => done({ ok: false, error: String(e) }));
`;

/** Runs "single", "interleaved" or "perAngle" in the app; resolves with {ok, result, progress, ms} or {ok: false, error}. */
export async function runExport(app, kind, request) {
  await app.driver.manage().setTimeouts({ script: 600000 });
  return app.driver.executeAsyncScript(RUN, kind, request);
}

/** Starts `kind` as runExport does and answers at once, while the export goes on in the page. */
export async function startExport(app, kind, request) {
  // No callback is passed, so the script answers as soon as the pipeline has started.
  await app.driver.executeScript(RUN, kind, request);
}
