// Timing of a media file as ffprobe reports it, for the exactness checks of
// the export: where each stream starts and ends, and the picture format.
import { spawnSync } from "node:child_process";

function ffprobeJson(args) {
  const run = spawnSync("ffprobe", ["-v", "error", "-of", "json", ...args], { maxBuffer: 256 << 20, encoding: "utf8" });
  if (run.status !== 0) throw new Error(`ffprobe ${args.join(" ")}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

function ratio(text) {
  const [n, d] = text.split("/").map(Number);
  return d ? n / d : n;
}

/** First presentation time and end (last pts + its duration) of a stream's packets, in seconds. */
function span(packets) {
  let start = Infinity;
  let end = -Infinity;
  for (const p of packets) {
    const pts = Number(p.pts_time);
    start = Math.min(start, pts);
    end = Math.max(end, pts + Number(p.duration_time ?? 0));
  }
  return { start, end, packets: packets.length };
}

/**
 * {width, height, fps, videoStreams, audioStreams, video: {start, end, packets},
 * audio: {start, end, packets} | null, frame} where frame is one frame's length in seconds.
 */
export function mediaTiming(path) {
  const info = ffprobeJson([
    "-show_entries", "stream=index,codec_type,width,height,avg_frame_rate,r_frame_rate:packet=stream_index,pts_time,duration_time",
    path,
  ]);
  const video = info.streams.filter((s) => s.codec_type === "video");
  const audio = info.streams.filter((s) => s.codec_type === "audio");
  const packetsOf = (s) => info.packets.filter((p) => p.stream_index === s.index);
  const fps = video[0].avg_frame_rate !== "0/0" ? video[0].avg_frame_rate : video[0].r_frame_rate;
  return {
    width: video[0].width,
    height: video[0].height,
    fps,
    rFrameRate: video[0].r_frame_rate,
    frame: 1 / ratio(video[0].r_frame_rate),
    videoStreams: video.length,
    audioStreams: audio.length,
    video: span(packetsOf(video[0])),
    audio: audio.length ? span(packetsOf(audio[0])) : null,
  };
}

/** Problems of a clip's timing against its plan (seconds); an empty list when it is exact to one frame. */
export function exactnessProblems(timing, { duration }) {
  const problems = [];
  const f = timing.frame;
  const near = (a, b) => Math.abs(a - b) <= f + 1e-6;
  if (!near(timing.video.start, 0)) problems.push(`video starts at ${timing.video.start}`);
  if (duration !== undefined && !near(timing.video.end - timing.video.start, duration)) {
    problems.push(`video lasts ${timing.video.end - timing.video.start}, planned ${duration}`);
  }
  if (timing.audio && !near(timing.audio.end, timing.video.end)) {
    problems.push(`audio ends at ${timing.audio.end}, video at ${timing.video.end}`);
  }
  return problems;
}
