// What the user does to the grid's master: a click on its tile plays or
// pauses, a click on another tile makes that camera the master at the same
// moment of the match, and so does choosing it anywhere else (its card, its
// name on the timeline); its own play and pause are the editor's play state.
import { useCallback, useEffect } from "react";
import { useStores } from "../kit/stores";
import { playheadBus } from "../media/playheadBus";
import { chosenWithoutSeek, switchMasterTime } from "./gridSync";
import { hasMetadata, positionOf } from "./playerMedia";

export interface MasterControls {
  clickTile(videoId: string): void;
  /** The master paused or ended: its position becomes the playhead. */
  masterStopped(): void;
  masterPlayed(): void;
}

export function useMasterControls(elements: ReadonlyMap<string, HTMLVideoElement>): MasterControls {
  const { project, editor } = useStores();

  const switchMaster = useCallback(
    (videoId: string) => {
      const p = project.getState();
      const m = p.videos.find((v) => v.id === editor.getState().activeVideoId);
      const next = p.videos.find((v) => v.id === videoId);
      if (!m || !next) return;
      const masterEl = elements.get(m.id);
      const t = switchMasterTime(masterEl ? positionOf(masterEl, m) : null, m, next);
      editor.getState().activateVideoAt(videoId, t, { keepPlaying: true });
    },
    [project, editor, elements],
  );

  // A camera chosen by its card or its timeline name would start at 0, while every tile still shows the moment
  // the grid was at: the choice keeps that moment instead, as a tile click does, so the time shown and the
  // pictures agree.
  useEffect(
    () =>
      editor.subscribe((after, before) => {
        if (!chosenWithoutSeek(before, after)) return;
        const videos = project.getState().videos;
        const m = videos.find((v) => v.id === before.activeVideoId);
        const next = videos.find((v) => v.id === after.activeVideoId);
        const masterEl = m ? elements.get(m.id) : undefined;
        if (!m || !next || !hasMetadata(masterEl)) return;
        editor.getState().requestSeek(next.id, switchMasterTime(positionOf(masterEl, m), m, next));
      }),
    [editor, project, elements],
  );

  const clickTile = useCallback(
    (videoId: string) => {
      const s = editor.getState();
      if (videoId === s.activeVideoId) s.setPlaying(!s.isPlaying);
      else switchMaster(videoId);
    },
    [editor, switchMaster],
  );

  const masterStopped = useCallback(() => {
    const s = editor.getState();
    const m = project.getState().videos.find((v) => v.id === s.activeVideoId);
    const el = m ? elements.get(m.id) : undefined;
    if (!m || !el) return;
    const q = positionOf(el, m);
    s.snapshotPlayhead(q);
    playheadBus.publish(m.id, q);
    s.setPlaying(false);
  }, [editor, project, elements]);

  const masterPlayed = useCallback(() => editor.getState().setPlaying(true), [editor]);

  return { clickTile, masterStopped, masterPlayed };
}
