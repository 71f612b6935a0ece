// What the user does to the grid's master: a click on its tile plays or
// pauses, a click on another tile makes that camera the master at the same
// moment of the match; its own play and pause are the editor's play state.
import { useCallback } from "react";
import { useStores } from "../kit/stores";
import { playheadBus } from "../media/playheadBus";
import { switchMasterTime } from "./gridSync";
import { positionOf } from "./playerMedia";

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
