// The grid's rules: which videos get a tile, how far a follower may drift
// from the master before its rate or position is corrected, when a stopped
// follower plays again, who is heard, when a seek that does not finish is
// given up on, and which clip of the multi-angle plan a moment belongs to.
import type { ClipSegment, MultiAnglePlan, VideoSource } from "../model";
import { dotIdText } from "../model";
import { frameMs } from "./editorKeys";
import { heldBeforeEnd } from "./mediaEnd";

export const MAX_TILES = 4;
export const PAUSED_SEEK_MS = 50;
export const PLAYING_RATE_MS = 80;
export const PLAYING_SEEK_MS = 300;
export const AHEAD_RATE = 0.95;
export const BEHIND_RATE = 1.05;
export const NOTICE_MS = 2000;
export const STALLED_SEEK_MS = 4000;

export interface GridTileInfo {
  video: VideoSource;
  /** A for the first video of the project, B for the second, … */
  label: string;
}

/** The first four videos; an active video beyond them takes the fourth place. */
export function gridTiles(videos: readonly VideoSource[], activeId: string | null): GridTileInfo[] {
  const tiles = videos.slice(0, MAX_TILES).map((video, i) => ({ video, label: String.fromCharCode(65 + i) }));
  const activeIndex = videos.findIndex((v) => v.id === activeId);
  if (activeIndex >= MAX_TILES) {
    tiles[MAX_TILES - 1] = { video: videos[activeIndex], label: String.fromCharCode(65 + activeIndex) };
  }
  return tiles;
}

type HeldVideo = Pick<VideoSource, "durationMs" | "avgFpsNum" | "avgFpsDen">;

/**
 * The latest time a tile is sought to: a frame before the end of its video, or of its media (mediaEndMs, once
 * its element knows it) where that ends sooner; there the last frame shows (see heldBeforeEnd).
 */
export function lastShownMs(video: HeldVideo, mediaEndMs: number | null = null): number {
  const endMs = mediaEndMs !== null && mediaEndMs < video.durationMs ? mediaEndMs : video.durationMs;
  return heldBeforeEnd(endMs, endMs, frameMs(video));
}

/** Where a follower should be for mark time P: its own time, held within the video (0 .. lastShownMs). */
export function followerTarget(
  markMs: number,
  follower: Pick<VideoSource, "timeOffsetMs"> & HeldVideo,
  mediaEndMs: number | null = null,
): number {
  return Math.min(lastShownMs(follower, mediaEndMs), Math.max(0, markMs + follower.timeOffsetMs));
}

export interface SyncAction {
  /** Seek the follower to its target. */
  seek: boolean;
  /** The rate to set, or null to leave it. */
  rate: number | null;
}

/** What to do with a follower drift ms off its target (positive: ahead) at playback rate `rate`. */
export function syncDecision(masterPlaying: boolean, driftMs: number, rate: number): SyncAction {
  const off = Math.abs(driftMs);
  const resetRate = rate !== 1 ? 1 : null;
  if (!masterPlaying) return { seek: off > PAUSED_SEEK_MS, rate: resetRate };
  if (off > PLAYING_SEEK_MS) return { seek: true, rate: 1 };
  if (off > PLAYING_RATE_MS) {
    const wanted = driftMs > 0 ? AHEAD_RATE : BEHIND_RATE;
    return { seek: false, rate: rate !== wanted ? wanted : null };
  }
  return { seek: false, rate: resetRate };
}

/**
 * Whether a paused follower starts playing again: one that stopped (at its end, then sought back; or paused by the
 * web view) joins the playing master while its target lies before the last time it is held at (lastShownMs).
 */
export function followerRejoins(masterPlaying: boolean, followerPaused: boolean, targetMs: number, lastMs: number): boolean {
  return masterPlaying && followerPaused && targetMs < lastMs;
}

/** Only the master is heard. A follower is silenced twice over: its player may report itself unmuted. */
export function tileSound(isMaster: boolean): { muted: boolean; volume: number } {
  return isMaster ? { muted: false, volume: 1 } : { muted: true, volume: 0 };
}

/**
 * Whether a paused tile that has been seeking since sinceMs is given up on and its source loaded again: after
 * 4 s, and twice as long after each reload that did not end it, so that a machine too busy to finish seeks in
 * time is not kept reloading.
 */
export function seekStalled(sinceMs: number | null, nowMs: number, reloads: number): boolean {
  return sinceMs !== null && nowMs - sinceMs > STALLED_SEEK_MS * 2 ** reloads;
}

/** The new master's time at the moment the old master shows. */
export function switchMasterTime(
  masterPositionMs: number | null,
  master: Pick<VideoSource, "timeOffsetMs">,
  next: Pick<VideoSource, "timeOffsetMs"> & HeldVideo,
): number {
  const markMs = (masterPositionMs ?? 0) - master.timeOffsetMs;
  return followerTarget(markMs, next);
}

export type AngleChoice =
  | { kind: "outside"; notice: "此刻不在任何高光段内" }
  | { kind: "unavailable"; notice: "该机位此段不可用" }
  | { kind: "chosen"; notice: "此段已选用该机位"; dotKey: string };

/** The plan's clip at mark time markMs and whether video `videoId` can supply it. */
export function chooseAngle(
  plan: Pick<MultiAnglePlan, "segments" | "segmentsByVideo">,
  videos: readonly Pick<VideoSource, "id" | "timeOffsetMs">[],
  markMs: number,
  videoId: string,
): AngleChoice {
  const offsetOf = (id: string) => videos.find((v) => v.id === id)?.timeOffsetMs ?? 0;
  const clip = plan.segments.find((c) => {
    const off = offsetOf(c.sourceVideoId);
    return c.startMs - off <= markMs && markMs <= c.endMs - off;
  });
  if (!clip) return { kind: "outside", notice: "此刻不在任何高光段内" };
  // The number 5 and the text "5" are different dots, so ids are compared as they are.
  const dots = new Set(clip.sourceDotIds);
  const own: readonly ClipSegment[] = plan.segmentsByVideo.get(videoId) ?? [];
  if (!own.some((c) => c.sourceDotIds.some((d) => dots.has(d)))) {
    return { kind: "unavailable", notice: "该机位此段不可用" };
  }
  return { kind: "chosen", notice: "此段已选用该机位", dotKey: dotIdText(clip.sourceDotIds[0]) };
}

/** The tile number a key press names, or null. */
export function tileNumberOfKey(key: string, tileCount: number): number | null {
  if (!/^[0-9]+$/.test(key)) return null;
  const n = Number(key);
  return n >= 1 && n <= tileCount ? n : null;
}
