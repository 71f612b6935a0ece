// The grid's frame loop: once per animation frame the followers are brought
// to the master's moment of the match, and the playing master keeps to its
// loop range and publishes its position. Each tile's sound is held to its
// part, and a paused tile whose seek does not finish is loaded again.
import { useEffect } from "react";
import { useStores } from "../kit/stores";
import { playheadBus } from "../media/playheadBus";
import type { VideoSource } from "../model";
import { followerRejoins, followerTarget, lastShownMs, seekStalled, syncDecision, tileSound } from "./gridSync";
import { loopRestartMs } from "./playbackLoop";
import { applySound, hasMetadata, mediaEndOf, positionOf, seekTo, startPlaying } from "./playerMedia";

/** Corrects one follower's position, rate and play state for mark time markMs. */
function follow(el: HTMLVideoElement, follower: VideoSource, markMs: number, masterPlaying: boolean): void {
  const mediaEndMs = mediaEndOf(el, follower);
  const target = followerTarget(markMs, follower, mediaEndMs);
  const action = syncDecision(masterPlaying, positionOf(el, follower) - target, el.playbackRate);
  if (action.seek) seekTo(el, follower, target);
  if (action.rate !== null) el.playbackRate = action.rate;
  // Its refusals are ignored like at the start.
  if (followerRejoins(masterPlaying, el.paused, target, lastShownMs(follower, mediaEndMs))) startPlaying(el, () => {});
}

interface SeekWatch {
  /** When the paused element was first seen seeking, or null. */
  sinceMs: number | null;
  /** Reloads since its last seek that finished. */
  reloads: number;
  /** Where a reloaded element is sought once it has its metadata again. */
  resumeMs: number | null;
}

/**
 * WebKit's player now and then leaves a paused element's seek unfinished for good (one aimed at the media's very
 * end always did): it stays "seeking" and keeps its old picture. Past the wait of seekStalled its source is loaded
 * again, which builds a new player, and sought back to where it was asked to be. False while it has no metadata.
 */
function recoverStalledSeek(el: HTMLVideoElement, video: VideoSource, watch: SeekWatch, nowMs: number): boolean {
  if (watch.resumeMs !== null) {
    if (!hasMetadata(el)) return false;
    seekTo(el, video, watch.resumeMs);
    watch.resumeMs = null;
  }
  if (!el.seeking) {
    watch.sinceMs = null;
    watch.reloads = 0;
  } else if (!el.paused) {
    watch.sinceMs = null;
  } else {
    watch.sinceMs ??= nowMs;
    if (seekStalled(watch.sinceMs, nowMs, watch.reloads)) {
      // While seeking the element reports the time asked for.
      watch.resumeMs = positionOf(el, video);
      watch.sinceMs = null;
      watch.reloads += 1;
      el.load();
      return false;
    }
  }
  return hasMetadata(el);
}

export function useGridSync(masterId: string | null, tileIds: string, elements: ReadonlyMap<string, HTMLVideoElement>): void {
  const { project, editor } = useStores();
  // Also while paused, so the followers line up within a frame after any seek of the master.
  useEffect(() => {
    if (!masterId) return;
    const watches = new WeakMap<HTMLVideoElement, SeekWatch>();
    let frame = 0;
    const tick = () => {
      frame = requestAnimationFrame(tick);
      const all = project.getState().videos;
      const now = performance.now();
      const ready = new Set<string>();
      for (const [id, el] of elements) {
        applySound(el, tileSound(id === masterId));
        const video = all.find((v) => v.id === id);
        if (!video) continue;
        let watch = watches.get(el);
        if (!watch) watches.set(el, (watch = { sinceMs: null, reloads: 0, resumeMs: null }));
        if (recoverStalledSeek(el, video, watch, now)) ready.add(id);
      }
      const m = all.find((v) => v.id === masterId);
      const masterEl = elements.get(masterId);
      if (!m || !masterEl || !ready.has(masterId)) return;
      const playing = !masterEl.paused;
      let q = positionOf(masterEl, m);
      const restart = playing ? loopRestartMs(editor.getState().loopRange, masterId, q) : null;
      if (restart !== null) {
        seekTo(masterEl, m, restart);
        q = restart;
      }
      if (playing) playheadBus.publish(masterId, q);
      for (const [id, el] of elements) {
        if (id === masterId || !ready.has(id)) continue;
        const follower = all.find((v) => v.id === id);
        if (follower) follow(el, follower, q - m.timeOffsetMs, playing);
      }
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [masterId, tileIds, project, editor, elements]);
}
