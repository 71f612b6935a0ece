// The grid's frame loop: once per animation frame the followers are brought
// to the master's moment of the match, and the playing master keeps to its
// loop range and publishes its position.
import { useEffect } from "react";
import { useStores } from "../kit/stores";
import { playheadBus } from "../media/playheadBus";
import type { VideoSource } from "../model";
import { followerRejoins, followerTarget, syncDecision } from "./gridSync";
import { loopRestartMs } from "./playbackLoop";
import { hasMetadata, positionOf, seekTo, startPlaying } from "./playerMedia";

/** Corrects one follower's position, rate and play state for mark time markMs. */
function follow(el: HTMLVideoElement, follower: VideoSource, markMs: number, masterPlaying: boolean): void {
  const target = followerTarget(markMs, follower);
  const action = syncDecision(masterPlaying, positionOf(el, follower) - target, el.playbackRate);
  if (action.seek) seekTo(el, follower, target);
  if (action.rate !== null) el.playbackRate = action.rate;
  // Its refusals are ignored like at the start.
  if (followerRejoins(masterPlaying, el.paused, target, follower.durationMs)) startPlaying(el, () => {});
}

export function useGridSync(masterId: string | null, tileIds: string, elements: ReadonlyMap<string, HTMLVideoElement>): void {
  const { project, editor } = useStores();
  // Also while paused, so the followers line up within a frame after any seek of the master.
  useEffect(() => {
    if (!masterId) return;
    let frame = 0;
    const tick = () => {
      frame = requestAnimationFrame(tick);
      const all = project.getState().videos;
      const m = all.find((v) => v.id === masterId);
      const masterEl = elements.get(masterId);
      if (!m || !hasMetadata(masterEl)) return;
      const playing = !masterEl.paused;
      let q = positionOf(masterEl, m);
      const restart = playing ? loopRestartMs(editor.getState().loopRange, masterId, q) : null;
      if (restart !== null) {
        seekTo(masterEl, m, restart);
        q = restart;
      }
      if (playing) playheadBus.publish(masterId, q);
      for (const [id, el] of elements) {
        if (id === masterId || !hasMetadata(el)) continue;
        const follower = all.find((v) => v.id === id);
        if (follower) follow(el, follower, q - m.timeOffsetMs, playing);
      }
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [masterId, tileIds, project, editor, elements]);
}
