// The grid's rules: which videos get a tile and where it stays in the page,
// how far a follower may drift from the master before its rate or position is
// corrected, when a playing tile is stopped short of its end and when a
// follower plays at all, who is heard, when a seek that does not finish is
// given up on, and which clip of the multi-angle plan a moment belongs to.
import type { ClipSegment, LoopRange, MultiAnglePlan, VideoSource } from "../model";
import { dotIdText } from "../model";
import { frameMs } from "./editorKeys";
import { heldBeforeEnd } from "./mediaEnd";
import { loopRestartMs } from "./playbackLoop";

export const MAX_TILES = 4;
export const PLAYING_RATE_MS = 80;
export const PLAYING_SEEK_MS = 300;
export const AHEAD_RATE = 0.95;
export const BEHIND_RATE = 1.05;
export const NOTICE_MS = 2000;
export const STALLED_SEEK_MS = 4000;
/** How long a playing follower's seek is left to land before it may be sought again. */
export const SEEK_LANDING_MS = 2000;
/** Bounds of how far ahead of its last shown frame a playing tile is stopped. */
export const END_LOOKAHEAD_MIN_MS = 100;
export const END_LOOKAHEAD_MAX_MS = 1000;

export interface GridTileInfo {
  video: VideoSource;
  /** A for the first video of the project, B for the second, … */
  label: string;
}

/**
 * The order of the tiles' elements in the page: those already there keep their places, new ones come after.
 * Moving a playing or paused <video> in the page makes WebKit drop its picture until it next seeks or plays, so
 * a new order of the cameras only changes where each tile is drawn.
 */
export function keptOrder(previous: readonly string[], ids: readonly string[]): string[] {
  const kept = previous.filter((id) => ids.includes(id));
  return [...kept, ...ids.filter((id) => !kept.includes(id))];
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

/** The frame of a video with frames of frameMs that shows at ms, counted from 0. */
export function frameAt(ms: number, frameMs: number): number {
  // Times held a frame before an end may come out a hair short of a frame's start.
  return Math.floor(ms / frameMs + 1e-6);
}

/**
 * What to do with a follower at positionMs whose target is targetMs, at playback rate `rate`, frameMs being one
 * of its own frames. A paused follower is sought once it is off by more than half a frame or shows another frame
 * than its target's, so that it shows the frame of its moment and each frame step of the master moves it.
 */
export function syncDecision(playing: boolean, positionMs: number, targetMs: number, rate: number, frameMs: number): SyncAction {
  const driftMs = positionMs - targetMs;
  const off = Math.abs(driftMs);
  const resetRate = rate !== 1 ? 1 : null;
  if (!playing) return { seek: off > frameMs / 2 || frameAt(positionMs, frameMs) !== frameAt(targetMs, frameMs), rate: resetRate };
  if (off > PLAYING_SEEK_MS) return { seek: true, rate: 1 };
  if (off > PLAYING_RATE_MS) {
    const wanted = driftMs > 0 ? AHEAD_RATE : BEHIND_RATE;
    return { seek: false, rate: rate !== wanted ? wanted : null };
  }
  return { seek: false, rate: resetRate };
}

/**
 * Whether a playing follower that has been seeking for seekingForMs (null: it is not seeking) is left alone for
 * now. Under load a seek takes longer than the drift it corrects grows, so each frame of the loop would seek it
 * again before it landed; seeks piled on seeks keep its picture still and now and then leave WebKit's player
 * unable to finish any seek. A seek that has not landed within 2 s may be replaced.
 */
export function seekLanding(playing: boolean, seekingForMs: number | null): boolean {
  return playing && seekingForMs !== null && seekingForMs < SEEK_LANDING_MS;
}

/**
 * The loop's estimate of how long it may be until its next frame: the longest recent gap, fading by a tenth per
 * frame so that one slow frame is forgotten within a second or so. A busy machine runs the loop only a few
 * times a second.
 */
export function nextGapEstimate(previousMs: number, gapMs: number): number {
  return Math.max(gapMs, previousMs * 0.9);
}

/**
 * How far before its last shown frame a tile playing at `rate` is stopped: one and a half times the expected gap
 * until the loop looks again, within 100 .. 1000 ms. WebKit's player that played into the very end of its media
 * leaves the next paused seek unfinished, so no tile may get there between two looks of the loop (which also
 * looks again just before the nearest end, see endCheckDelayMs).
 */
export function endLookaheadMs(gapEstimateMs: number, rate: number): number {
  return Math.min(END_LOOKAHEAD_MAX_MS, Math.max(END_LOOKAHEAD_MIN_MS, 1.5 * gapEstimateMs * rate));
}

/** Whether a playing tile at positionMs is stopped now and held at its last shown frame lastMs. */
export function holdsAtEnd(positionMs: number, lastMs: number, lookaheadMs: number): boolean {
  return positionMs + lookaheadMs >= lastMs;
}

/**
 * When the loop looks again apart from its frames: just before the nearest playing tile reaches its last shown
 * frame (each remaining time in ms of media, at its rate), so that it is stopped in time however late the next
 * frame comes; null with no tile playing.
 */
export function endCheckDelayMs(playing: readonly { remainingMs: number; rate: number }[]): number | null {
  if (playing.length === 0) return null;
  const soonest = Math.min(...playing.map((p) => p.remainingMs / p.rate));
  return Math.max(0, soonest - END_LOOKAHEAD_MIN_MS);
}

/**
 * What a follower does for the moment at its own time ownMs (unclamped): it plays only while the master plays and
 * the moment lies in its range. Before its start it holds its first frame; past its end, or close enough to it
 * that it could get there before the loop looks again, its last one.
 */
export function followerStep(
  ownMs: number,
  lastMs: number,
  masterPlaying: boolean,
  lookaheadMs: number,
): { plays: boolean; targetMs: number } {
  if (ownMs < 0) return { plays: false, targetMs: 0 };
  if (ownMs >= lastMs || (masterPlaying && holdsAtEnd(ownMs, lastMs, lookaheadMs))) return { plays: false, targetMs: lastMs };
  return { plays: masterPlaying, targetMs: ownMs };
}

export type MasterStep = { kind: "play" } | { kind: "restart"; ms: number } | { kind: "hold"; ms: number };

/**
 * What the playing master at positionMs does on this frame: starts its loop range again once past it, is held
 * at its last shown frame (lastMs) before its media ends (a loop range of it then starts again instead), or
 * plays on.
 */
export function masterStep(
  positionMs: number,
  lastMs: number,
  lookaheadMs: number,
  loop: LoopRange | null,
  masterId: string,
): MasterStep {
  const restartMs = loopRestartMs(loop, masterId, positionMs);
  if (restartMs !== null) return { kind: "restart", ms: restartMs };
  if (!holdsAtEnd(positionMs, lastMs, lookaheadMs)) return { kind: "play" };
  return loop !== null && loop.videoId === masterId ? { kind: "restart", ms: loop.startMs } : { kind: "hold", ms: lastMs };
}

/**
 * Whether the active video changed by a plain choice (its card, its name on the timeline), which starts it at 0
 * with no seek, rather than by a seek or a tile click, which carry their own time.
 */
export function chosenWithoutSeek(
  before: { activeVideoId: string | null },
  after: { activeVideoId: string | null; pendingSeekMs: number | null },
): boolean {
  return after.activeVideoId !== null && after.activeVideoId !== before.activeVideoId && after.pendingSeekMs === null;
}

/** Only the master is heard. A follower is silenced twice over: its player may report itself unmuted. */
export function tileSound(isMaster: boolean): { muted: boolean; volume: number } {
  return isMaster ? { muted: false, volume: 1 } : { muted: true, volume: 0 };
}

/**
 * Whether a paused tile that has been seeking since sinceMs is given up on and its source loaded again: after
 * 4 s, and twice as long after each reload that did not end it, so that a machine too busy to finish seeks in
 * time is not kept reloading; at once when it had played into the end of its media, after which WebKit's
 * player never finishes a paused seek.
 */
export function seekStalled(sinceMs: number | null, nowMs: number, reloads: number, playedToEnd: boolean): boolean {
  if (sinceMs === null) return false;
  return (playedToEnd && reloads === 0) || nowMs - sinceMs > STALLED_SEEK_MS * 2 ** reloads;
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
