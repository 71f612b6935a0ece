// Export overhead: 20 clips of a 10-minute 1080p source, by stream copy and
// re-encoded, through the page's pipeline in the real app against the same
// ffmpeg command lines run directly. Rounds alternate; medians are compared.
//
//   KESTROVA_E2E_APP=build/tests/e2e/kestrova-studio-e2e \
//     dbus-run-session -- xvfb-run -a node bench/export/run.mjs [rounds]
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp } from "../../tests/e2e/harness.mjs";
import { ffmpeg, runExport } from "../../tests/e2e/export_driver.mjs";

const rounds = Number(process.argv[2] ?? 3);
const cache = join(tmpdir(), "kestrova-bench-export");
mkdirSync(cache, { recursive: true });
const source = join(cache, "source-1080p-10min.mp4");
if (!existsSync(source)) {
  console.log("making the 10-minute 1080p source (once)...");
  ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=600", "-f", "lavfi", "-i", "sine=frequency=440:duration=600",
    "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "400k", "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-shortest", source);
}

// 20 clips spread over the source, 2 s each.
const clips = Array.from({ length: 20 }, (_, i) => ({ cam: "v", dot: i + 1, startMs: 15_000 + i * 29_000, endMs: 17_000 + i * 29_000 }));
const time = (ms) => {
  const t = Math.max(0, Math.round(ms));
  const p = (n, w) => String(n).padStart(w, "0");
  return `${p(Math.floor(t / 3_600_000), 2)}:${p(Math.floor(t / 60_000) % 60, 2)}:${p(Math.floor(t / 1000) % 60, 2)}.${p(t % 1000, 3)}`;
};

// The argument lists the native commands build for these clips (copy, and a
// forced re-encode of a 25 fps source with sound, read from 3 s before its
// plan, which lies on a frame).
function directArgs(clip, out, reencode) {
  const ss = time(clip.startMs), t = time(clip.endMs - clip.startMs);
  if (!reencode) return ["-y", "-ss", ss, "-i", source, "-t", t, "-c", "copy", "-avoid_negative_ts", "make_zero", out];
  const seconds = (ms) => (ms / 1000).toFixed(6);
  const lead = Math.min(3_000, clip.startMs);
  const frames = Math.max(1, Math.round(((clip.endMs - clip.startMs) / 1000) * 25));
  return ["-y", "-ss", seconds(clip.startMs - lead), "-t", seconds(clip.endMs - clip.startMs + lead + 1_000), "-i", source,
    "-vf", `setpts=PTS-${seconds(lead)}/TB,fps=25/1:start_time=0`,
    "-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt", "yuv420p",
    "-metadata:s:v:0", "rotate=0", "-c:a", "aac", "-ar", "48000", "-ac", "2",
    "-af", `atrim=start=${seconds(lead)},asetpts=PTS-STARTPTS`, "-map", "0:v:0", "-map", "0:a:0?",
    "-t", (frames / 25).toFixed(6), out];
}

function runDirect(reencode, folder) {
  const started = performance.now();
  clips.forEach((clip, i) => {
    // The probe the native re-encode runs first is part of its work too.
    if (reencode) spawnSync("ffprobe", ["-v", "error", "-print_format", "json", "-show_streams", "-show_format", source]);
    const run = spawnSync("ffmpeg", directArgs(clip, join(folder, `d_${i}.mp4`), reencode));
    if (run.status !== 0) throw new Error(String(run.stderr));
  });
  return performance.now() - started;
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const app = await launchApp();
const results = { copy: { page: [], direct: [] }, reencode: { page: [], direct: [] } };
try {
  for (let r = 0; r < rounds; r++) {
    for (const kind of ["copy", "reencode"]) {
      const folder = mkdtempSync(join(cache, "out-"));
      const request = { cameras: [{ id: "v", path: source }], clips: clips.map((c) => ({ ...c, trimmed: kind === "reencode" })), mode: "clips" };
      const pageFirst = r % 2 === 0;
      for (const side of pageFirst ? ["page", "direct"] : ["direct", "page"]) {
        if (side === "direct") {
          results[kind].direct.push(runDirect(kind === "reencode", folder));
        } else {
          const run = await runExport(app, "single", request);
          if (!run.ok) throw new Error(run.error);
          // Timed in the page from the pipeline's start: the probe that builds the
          // page's video record and the WebDriver round trip are not the export's.
          results[kind].page.push(run.ms);
          rmSync(run.result.outputDir, { recursive: true, force: true });
        }
      }
      rmSync(folder, { recursive: true, force: true });
    }
  }
} finally {
  await app.quit();
}
console.log(`load average ${loadavg().map((x) => x.toFixed(2)).join(" ")}, ${rounds} rounds`);
for (const [kind, { page, direct }] of Object.entries(results)) {
  const p = median(page), d = median(direct);
  console.log(`${kind}: page ${p.toFixed(0)} ms, direct ${d.toFixed(0)} ms, overhead ${(((p - d) / d) * 100).toFixed(1)}%`);
}
