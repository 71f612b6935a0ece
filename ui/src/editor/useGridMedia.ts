import { useCallback, useEffect, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { hasMetadata, seekTo, startPlaying } from "./playerMedia";

export interface GridMedia {
  /** The tiles' video elements by video id, as the tiles register them. */
  elements: ReadonlyMap<string, HTMLVideoElement>;
  registerEl(videoId: string, el: HTMLVideoElement | null): void;
  /** Seeks the master to the editor's waiting seek once it has its metadata. */
  applyPendingSeek(): void;
}

/** The grid's video elements: every one follows the editor's play state, the master takes the waiting seek. */
export function useGridMedia(masterId: string | null, tileIds: string): GridMedia {
  const { project, editor } = useStores();
  const isPlaying = useStore(editor, (s) => s.isPlaying);
  const pendingSeekMs = useStore(editor, (s) => s.pendingSeekMs);
  const elements = useRef(new Map<string, HTMLVideoElement>()).current;

  const applyPendingSeek = useCallback(() => {
    const s = editor.getState();
    const m = project.getState().videos.find((v) => v.id === s.activeVideoId);
    const el = m ? elements.get(m.id) : undefined;
    if (s.pendingSeekMs === null || !m || !hasMetadata(el)) return;
    seekTo(el, m, s.pendingSeekMs);
    s.consumeSeek();
  }, [editor, project, elements]);

  useEffect(applyPendingSeek, [pendingSeekMs, masterId, applyPendingSeek]);

  const applyPlayState = useCallback(
    (id: string, el: HTMLVideoElement) => {
      const s = editor.getState();
      if (!s.isPlaying) el.pause();
      else startPlaying(el, () => {
        if (id === editor.getState().activeVideoId) editor.getState().setPlaying(false);
      });
    },
    [editor],
  );

  useEffect(() => {
    for (const [id, el] of elements) applyPlayState(id, el);
  }, [isPlaying, masterId, tileIds, applyPlayState, elements]);

  const registerEl = useCallback(
    (videoId: string, el: HTMLVideoElement | null) => {
      if (!el) {
        elements.delete(videoId);
        return;
      }
      elements.set(videoId, el);
      if (editor.getState().isPlaying) applyPlayState(videoId, el);
    },
    [editor, applyPlayState, elements],
  );

  return { elements, registerEl, applyPendingSeek };
}
