// Choosing which camera supplies the highlight clip of the moment the master
// shows: by a tile's button or by the tile's number key, answered by a short
// notice on that tile.
import { useCallback, useEffect, useRef, useState } from "react";
import { useStores } from "../kit/stores";
import { isTypingTarget } from "./editorKeys";
import { chooseAngle, NOTICE_MS, tileNumberOfKey, type GridTileInfo } from "./gridSync";
import { positionOf } from "./playerMedia";

export interface TileNotice {
  videoId: string;
  text: string;
}

export interface AnglePick {
  /** The notice shown on one tile, or null. */
  notice: TileNotice | null;
  chooseAngle(videoId: string): void;
}

export function useAnglePick(
  tiles: readonly GridTileInfo[],
  enabled: boolean,
  elements: ReadonlyMap<string, HTMLVideoElement>,
): AnglePick {
  const { project, editor } = useStores();
  const [notice, setNotice] = useState<TileNotice | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const showNotice = useCallback((videoId: string, text: string) => {
    clearTimeout(noticeTimer.current);
    setNotice({ videoId, text });
    noticeTimer.current = setTimeout(() => setNotice(null), NOTICE_MS);
  }, []);
  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  const chooseAngleForMoment = useCallback(
    (videoId: string) => {
      const p = project.getState();
      const m = p.videos.find((v) => v.id === editor.getState().activeVideoId);
      const masterEl = m ? elements.get(m.id) : undefined;
      if (p.outputMode !== "multi_angle_merged" || !p.multiAnglePlan || !m || !masterEl) return;
      const choice = chooseAngle(p.multiAnglePlan, p.videos, positionOf(masterEl, m) - m.timeOffsetMs, videoId);
      // Choosing the camera already chosen keeps it: the store's action would cancel it.
      if (choice.kind === "chosen" && editor.getState().angleOverrides.get(choice.dotKey) !== videoId) {
        editor.getState().setAngleOverride(choice.dotKey, videoId);
      }
      showNotice(videoId, choice.notice);
    },
    [project, editor, elements, showNotice],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTypingTarget(e.target)) return;
      const n = tileNumberOfKey(e.key, tiles.length);
      if (n === null || !enabled) return;
      e.preventDefault();
      chooseAngleForMoment(tiles[n - 1].video.id);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tiles, enabled, chooseAngleForMoment]);

  return { notice, chooseAngle: chooseAngleForMoment };
}
