// The grid's frame loop: once per animation frame, and at once when the play
// state, a seek or the tiles change, the followers are brought to the master's
// moment of the match, the playing master keeps to its loop range and
// publishes its position, and no playing tile runs into the end of its media.
// Each tile's sound is held to its part, and a paused tile whose seek does not
// finish is loaded again.
import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { playheadBus } from "../media/playheadBus";
import type { VideoSource } from "../model";
import { frameMs } from "./editorKeys";
import {
  endCheckDelayMs,
  endLookaheadMs,
  followerStep,
  lastShownMs,
  masterStep,
  nextGapEstimate,
  seekLanding,
  seekStalled,
  syncDecision,
  tileSound,
} from "./gridSync";
import { applySound, hasMetadata, mediaEndOf, positionOf, seekTo, startPlaying } from "./playerMedia";

/**
 * Brings one follower to mark time markMs: it plays only while the master plays and the moment lies in its
 * range; otherwise it is paused first and then held at the frame of its moment (its first or last one outside
 * its range), so that the seek is a paused one and lands on that frame. Returns how long it may still play
 * before its last shown frame, or null when it does not play.
 */
function follow(
  el: HTMLVideoElement,
  follower: VideoSource,
  markMs: number,
  masterPlaying: boolean,
  gapMs: number,
  seekingForMs: number | null,
): number | null {
  const lastMs = lastShownMs(follower, mediaEndOf(el, follower));
  const { plays, targetMs } = followerStep(markMs + follower.timeOffsetMs, lastMs, masterPlaying, endLookaheadMs(gapMs, el.playbackRate));
  if (!plays && !el.paused) el.pause();
  const positionMs = positionOf(el, follower);
  if (!seekLanding(plays, seekingForMs)) {
    const action = syncDecision(plays, positionMs, targetMs, el.playbackRate, frameMs(follower));
    if (action.seek) seekTo(el, follower, targetMs);
    if (action.rate !== null) el.playbackRate = action.rate;
  }
  // Its refusals are ignored: the master's play state is the editor's.
  if (plays && el.paused) startPlaying(el, () => {});
  return plays ? lastMs - positionMs : null;
}

interface SeekWatch {
  /** When the paused element was first seen seeking, or null. */
  sinceMs: number | null;
  /** Reloads since its last seek that finished. */
  reloads: number;
  /** Where a reloaded element is sought once it has its metadata again. */
  resumeMs: number | null;
  /** It was seen at the end of its media, played into it, and has not finished a seek since. */
  playedToEnd: boolean;
  /** When it was first seen seeking, playing or paused, or null. */
  seekingFromMs: number | null;
}

/**
 * WebKit's player now and then leaves a paused element's seek unfinished for good (one aimed at the media's very
 * end, or any one after it played into that end, always does): it stays "seeking" and keeps its old picture.
 * Past the wait of seekStalled its source is loaded again, which builds a new player, and sought back to where
 * it was asked to be. False while it has no metadata.
 */
function recoverStalledSeek(el: HTMLVideoElement, video: VideoSource, watch: SeekWatch, nowMs: number): boolean {
  if (watch.resumeMs !== null) {
    if (!hasMetadata(el)) return false;
    seekTo(el, video, watch.resumeMs);
    watch.resumeMs = null;
  }
  if (el.ended) watch.playedToEnd = true;
  watch.seekingFromMs = el.seeking ? (watch.seekingFromMs ?? nowMs) : null;
  if (!el.seeking) {
    watch.sinceMs = null;
    watch.reloads = 0;
    if (!el.ended) watch.playedToEnd = false;
  } else if (!el.paused) {
    watch.sinceMs = null;
  } else {
    watch.sinceMs ??= nowMs;
    if (seekStalled(watch.sinceMs, nowMs, watch.reloads, watch.playedToEnd)) {
      // While seeking the element reports the time asked for.
      watch.resumeMs = positionOf(el, video);
      watch.sinceMs = null;
      watch.reloads += 1;
      watch.playedToEnd = false;
      el.load();
      return false;
    }
  }
  return hasMetadata(el);
}

export function useGridSync(masterId: string | null, tileIds: string, elements: ReadonlyMap<string, HTMLVideoElement>): void {
  const { project, editor } = useStores();
  const isPlaying = useStore(editor, (s) => s.isPlaying);
  const pendingSeekMs = useStore(editor, (s) => s.pendingSeekMs);
  const lineUpNow = useRef<() => void>(() => {});

  // Also while paused, so the followers line up within a frame after any seek of the master.
  useEffect(() => {
    if (!masterId) return;
    const watches = new WeakMap<HTMLVideoElement, SeekWatch>();
    let gapMs = 0;
    let lastTickMs: number | null = null;
    let endCheck = 0;
    const lineUp = () => {
      const all = project.getState().videos;
      const now = performance.now();
      const ready = new Set<string>();
      for (const [id, el] of elements) {
        applySound(el, tileSound(id === masterId));
        const video = all.find((v) => v.id === id);
        if (!video) continue;
        let watch = watches.get(el);
        if (!watch) watches.set(el, (watch = { sinceMs: null, reloads: 0, resumeMs: null, playedToEnd: false, seekingFromMs: null }));
        if (recoverStalledSeek(el, video, watch, now)) ready.add(id);
      }
      const m = all.find((v) => v.id === masterId);
      const masterEl = elements.get(masterId);
      if (!m || !masterEl || !ready.has(masterId)) {
        // No moment to show: nobody plays on alone.
        for (const [id, el] of elements) if (id !== masterId && !el.paused) el.pause();
        return;
      }
      let playing = !masterEl.paused;
      let q = positionOf(masterEl, m);
      const ends: { remainingMs: number; rate: number }[] = [];
      if (playing) {
        const lastMs = lastShownMs(m, mediaEndOf(masterEl, m));
        const step = masterStep(q, lastMs, endLookaheadMs(gapMs, masterEl.playbackRate), editor.getState().loopRange, masterId);
        if (step.kind === "hold") {
          // Its "pause" stores and publishes the time it is held at, and stops the editor's playback.
          masterEl.pause();
          playing = false;
        }
        if (step.kind !== "play") {
          seekTo(masterEl, m, step.ms);
          q = step.ms;
        }
        if (playing) {
          playheadBus.publish(masterId, q);
          ends.push({ remainingMs: lastMs - q, rate: masterEl.playbackRate });
        }
      }
      for (const [id, el] of elements) {
        if (id === masterId || !ready.has(id)) continue;
        const follower = all.find((v) => v.id === id);
        const seekingFromMs = watches.get(el)?.seekingFromMs ?? null;
        if (!follower) continue;
        const remainingMs = follow(el, follower, q - m.timeOffsetMs, playing, gapMs, seekingFromMs === null ? null : now - seekingFromMs);
        if (remainingMs !== null) ends.push({ remainingMs, rate: el.playbackRate });
      }
      // Under load the frames come late: the loop also looks again just before the nearest end.
      clearTimeout(endCheck);
      const delayMs = endCheckDelayMs(ends);
      if (delayMs !== null) endCheck = window.setTimeout(lineUp, delayMs);
    };
    lineUpNow.current = lineUp;
    let frame = 0;
    const tick = () => {
      frame = requestAnimationFrame(tick);
      const now = performance.now();
      if (lastTickMs !== null) gapMs = nextGapEstimate(gapMs, now - lastTickMs);
      lastTickMs = now;
      lineUp();
    };
    frame = requestAnimationFrame(tick);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(endCheck);
      lineUpNow.current = () => {};
    };
  }, [masterId, tileIds, project, editor, elements]);

  // A play, pause or seek reaches the followers at once, not a frame of the loop later, which under load may
  // come only after they have started from where they were.
  useEffect(() => lineUpNow.current(), [isPlaying, pendingSeekMs, masterId, tileIds]);
}
