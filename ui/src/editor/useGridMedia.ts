import { useCallback, useEffect, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { END_LOOKAHEAD_MIN_MS, holdsAtEnd, lastShownMs } from "./gridSync";
import { hasMetadata, mediaEndOf, positionOf, seekTo, startPlaying } from "./playerMedia";

export interface GridMedia {
  /** The tiles' video elements by video id, as the tiles register them. */
  elements: ReadonlyMap<string, HTMLVideoElement>;
  registerEl(videoId: string, el: HTMLVideoElement | null): void;
  /** Seeks the master to the editor's waiting seek once it has its metadata. */
  applyPendingSeek(): void;
}

/**
 * The grid's video elements: the master follows the editor's play state and takes the waiting seek; the frame
 * loop (useGridSync) decides when each follower plays.
 */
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

  const applyMasterPlayState = useCallback(() => {
    const s = editor.getState();
    const m = project.getState().videos.find((v) => v.id === s.activeVideoId);
    const el = m ? elements.get(m.id) : undefined;
    if (!m || !el) return;
    if (!s.isPlaying) {
      el.pause();
      return;
    }
    // Held at its last frame, the master plays again from its start, as a media element that ended does.
    if (hasMetadata(el) && holdsAtEnd(positionOf(el, m), lastShownMs(m, mediaEndOf(el, m)), END_LOOKAHEAD_MIN_MS)) seekTo(el, m, 0);
    startPlaying(el, () => {
      if (m.id === editor.getState().activeVideoId) editor.getState().setPlaying(false);
    });
  }, [editor, project, elements]);

  useEffect(applyMasterPlayState, [isPlaying, masterId, tileIds, applyMasterPlayState]);

  const registerEl = useCallback(
    (videoId: string, el: HTMLVideoElement | null) => {
      if (!el) {
        elements.delete(videoId);
        return;
      }
      elements.set(videoId, el);
      if (videoId === editor.getState().activeVideoId && editor.getState().isPlaying) applyMasterPlayState();
    },
    [editor, applyMasterPlayState, elements],
  );

  return { elements, registerEl, applyPendingSeek };
}
