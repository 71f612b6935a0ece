// Small builders for the model's tests and benchmark.
import type { DotRecord, HighlightCandidate, MarkerData } from "../records/marks";
import type { VideoSource } from "../records/video";

/** 2023-11-14T22:13:20Z, a round base for absolute times. */
export const BASE_MS = 1_700_000_000_000;

export function isoAt(ms: number): string {
  return new Date(ms).toISOString();
}

/** A 60 s H.264/AAC 1080p30 video in "auto" mode with no capture time. */
export function video(id: string, fields: Partial<VideoSource> = {}): VideoSource {
  return {
    id,
    path: `/videos/${id}.mp4`,
    fileName: `${id}.mp4`,
    durationMs: 60_000,
    width: 1920,
    height: 1080,
    rFpsNum: 30,
    rFpsDen: 1,
    avgFpsNum: 30,
    avgFpsDen: 1,
    vCodec: "h264",
    vProfile: "High",
    pixFmt: "yuv420p",
    sar: "1:1",
    rotation: 0,
    hasAudio: true,
    aCodec: "aac",
    aSampleRate: 48000,
    aChannels: 2,
    aChannelLayout: "stereo",
    creationTimeMs: null,
    preSeconds: 10,
    postSeconds: 2,
    playbackSpeed: 1,
    selectedActions: null,
    selectedEndpoints: null,
    timeOffsetMs: 0,
    timeOffsetMode: "auto",
    ...fields,
  };
}

/** A dot at recording time ms whose phone recording started at startMs. */
export function dot(id: string | number, ms: number, action = "射门", fields: Partial<DotRecord> = {}, startMs = BASE_MS): DotRecord {
  return { id, action, timestamp: isoAt(startMs + ms), recordingTimeMs: ms, ...fields };
}

export function candidate(eventUuid: string, ms: number, fields: Partial<HighlightCandidate> = {}, startMs = BASE_MS): HighlightCandidate {
  return {
    eventUuid,
    tRelMs: ms,
    tAbsUtc: isoAt(startMs + ms),
    clipStartOffsetMs: 0,
    clipEndOffsetMs: 0,
    status: "candidate",
    priority: "normal",
    source: "score_only",
    ...fields,
  };
}

export function marks(dots: DotRecord[], candidates: HighlightCandidate[] = []): MarkerData {
  return { sportType: "足球", dotRecords: dots, candidateHighlights: candidates, scoreUpdates: [], totalDots: dots.length };
}

/** Deterministic pseudo-random numbers (mulberry32). */
export function random(seed: number) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
