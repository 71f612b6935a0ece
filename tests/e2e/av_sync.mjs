// Sources that carry their own clock, and the reading of that clock back out
// of an export: every picture shows its source frame number as a row of bars,
// and the sound beeps at the start of every source second. Where a beep starts
// in the output, the picture of that same source instant should be showing.
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { ffmpeg } from "./export_driver.mjs";

const CODE_BITS = 16;
const BEEP_HZ = 1000;
const BEEP_SECONDS = 0.1;
const BEEP_LEVEL = 0.5;

/**
 * The frame code as a video filter: bit b of the frame number is the b-th of
 * 16 vertical bars, white for 1 and black for 0, so it survives scaling and
 * letterboxing (not pillarboxing or turning).
 */
const frameCode = `format=gray,geq=lum='if(mod(floor(N/pow(2,floor(X*${CODE_BITS}/W))),2),235,16)'`;

/**
 * A camera whose pictures carry their frame number and whose sound beeps at
 * every whole second, encoded as the given container expects.
 * `rate` is the frame rate of the picture clock; `vfr` drops frames in a
 * repeating pattern so the stored rate stays `rate` while the average falls.
 * `video`, `audio` and `extra` are the encoder arguments (a device's codecs).
 */
export function makeCodedCamera(dir, name, {
  size = "320x180", rate = 25, seconds = 20, sampleRate = 48000, gop = 25,
  video = ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"],
  audio = ["-c:a", "aac"], vfr = null, extra = [],
}) {
  const path = join(dir, name);
  const drop = vfr ? `,select='not(${vfr})'` : "";
  ffmpeg(
    "-f", "lavfi", "-i", `color=c=black:size=${size}:rate=${rate}:duration=${seconds},${frameCode}${drop}`,
    "-f", "lavfi", "-i",
    `aevalsrc=exprs='${BEEP_LEVEL}*sin(2*PI*${BEEP_HZ}*t)*lt(mod(t\\,1)\\,${BEEP_SECONDS})':s=${sampleRate}:d=${seconds}`,
    ...(vfr ? ["-fps_mode", "vfr"] : []),
    ...video, "-g", String(gop), ...audio, ...extra, path,
  );
  return path;
}

function run(args) {
  const r = spawnSync("ffmpeg", ["-hide_banner", "-nostdin", "-v", "info", ...args], { maxBuffer: 1 << 30, timeout: 300000 });
  if (r.status !== 0) throw new Error(`ffmpeg ${args.join(" ")}: ${r.stderr}`);
  return r;
}

/** The pts of every frame a "showinfo"/"ashowinfo" filter reports, with its sample count and rate for sound. */
function shownFrames(stderr) {
  const frames = [];
  for (const line of String(stderr).split("\n")) {
    const pts = /\bpts_time:\s*(-?[\d.]+)/.exec(line);
    if (!pts || !/showinfo/.test(line)) continue;
    const samples = /\bnb_samples:\s*(\d+)/.exec(line);
    const rate = /\brate:\s*(\d+)/.exec(line);
    frames.push({ pts: Number(pts[1]), samples: samples ? Number(samples[1]) : 0, rate: rate ? Number(rate[1]) : 0 });
  }
  return frames;
}

/** Every decoded picture of the first video stream as {pts, code}, in decoding order (as shown). */
export function readFrameCodes(path) {
  const r = run(["-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
    "-vf", `showinfo,scale=${CODE_BITS}:1:flags=area,format=gray`, "-f", "rawvideo", "-"]);
  const frames = shownFrames(r.stderr);
  const bytes = r.stdout;
  if (bytes.length !== frames.length * CODE_BITS) {
    throw new Error(`${path}: ${frames.length} frames shown, ${bytes.length} bytes of code`);
  }
  return frames.map((f, i) => {
    let code = 0;
    for (let b = 0; b < CODE_BITS; b++) if (bytes[i * CODE_BITS + b] > 128) code += 2 ** b;
    return { pts: f.pts, code };
  });
}

/** The output times (seconds) at which a beep starts in the first sound stream. */
export function readBeepOnsets(path) {
  const r = run(["-i", path, "-map", "0:a:0", "-af", "ashowinfo", "-ac", "1", "-f", "f32le", "-"]);
  const frames = shownFrames(r.stderr);
  const samples = new Float32Array(r.stdout.buffer, r.stdout.byteOffset, r.stdout.length / 4);
  const onsets = [];
  // A player sounds every decoded sample in turn from the first one's time:
  // samples a file decodes beyond its stated durations delay all that follow.
  const start = frames[0]?.pts ?? 0;
  const rate = frames[0]?.rate ?? 1;
  let quiet = 0;
  for (let i = 0; i < samples.length; i++) {
    const loud = Math.abs(samples[i]) > BEEP_LEVEL / 2;
    // A beep is a new one only after a pause longer than its own tone's cycles.
    if (loud && quiet > rate * 0.3) onsets.push(start + i / rate);
    quiet = loud ? 0 : quiet + 1;
  }
  return onsets;
}

/**
 * For every beep in the output: {at, second, syncMs}, where `at` is its output
 * time, `second` the source second it marks and syncMs when that second's
 * picture shows minus when its beep starts (negative: the sound is late).
 * `rate` is the picture clock of the source shown there, a number or a
 * function of the output time (parts of several cameras); speed 1.
 */
export function measureSync(path, rate) {
  const frames = readFrameCodes(path);
  const onsets = readBeepOnsets(path);
  const rateAt = typeof rate === "function" ? rate : () => rate;
  return onsets.map((at) => {
    const rate = rateAt(at);
    // The picture around the beep whose source time is nearest a whole second.
    let best = null;
    const near = frames.filter((f) => Math.abs(f.pts - at) <= 0.5);
    for (const f of near) {
      const source = f.code / rate;
      const second = Math.round(source);
      const off = Math.abs(source - second);
      if (!best || off < best.off || (off === best.off && Math.abs(f.pts - at) < Math.abs(best.pts - at))) {
        best = { pts: f.pts, code: f.code, second, source, off };
      }
    }
    // A repeated picture is read where it first shows: that is its own time.
    if (best) best.pts = Math.min(...near.filter((f) => f.code === best.code).map((f) => f.pts));
    if (!best) return { at, second: null, syncMs: null };
    const shows = best.pts + (best.second - best.source);
    return { at, second: best.second, syncMs: Math.round((shows - at) * 10000) / 10 };
  });
}
