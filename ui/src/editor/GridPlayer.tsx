import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { useStores } from "../app/stores";
import { playheadBus } from "../media/playheadBus";
import { isTypingTarget } from "./editorKeys";
import { GridTile } from "./GridTile";
import { chooseAngle, gridTiles, MAX_TILES, NOTICE_MS, switchMasterTime, tileNumberOfKey } from "./gridSync";
import { hasMetadata, positionOf, seekTo, startPlaying } from "./playerMedia";
import { useGridSync } from "./useGridSync";

interface Notice {
  videoId: string;
  text: string;
}

/** Up to four cameras playing the same moment of the match; the active video is the master. */
export function GridPlayer() {
  const { project, editor } = useStores();
  const videos = useStore(project, (s) => s.videos);
  const plan = useStore(project, (s) => s.multiAnglePlan);
  const outputMode = useStore(project, (s) => s.outputMode);
  const activeId = useStore(editor, (s) => s.activeVideoId);
  const isPlaying = useStore(editor, (s) => s.isPlaying);
  const pendingSeekMs = useStore(editor, (s) => s.pendingSeekMs);
  const [notice, setNotice] = useState<Notice | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const elements = useRef(new Map<string, HTMLVideoElement>());

  const tiles = useMemo(() => gridTiles(videos, activeId), [videos, activeId]);
  const tileIds = tiles.map((t) => t.video.id).join("\n");
  const master = videos.find((v) => v.id === activeId) ?? null;
  const masterId = master?.id ?? null;
  const anglePickEnabled = outputMode === "multi_angle_merged" && plan !== null;

  const applyPendingSeek = useCallback(() => {
    const s = editor.getState();
    const m = project.getState().videos.find((v) => v.id === s.activeVideoId);
    const el = m ? elements.current.get(m.id) : undefined;
    if (s.pendingSeekMs === null || !m || !hasMetadata(el)) return;
    seekTo(el, m, s.pendingSeekMs);
    s.consumeSeek();
  }, [editor, project]);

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
    for (const [id, el] of elements.current) applyPlayState(id, el);
  }, [isPlaying, masterId, tileIds, applyPlayState]);

  const registerEl = useCallback(
    (videoId: string, el: HTMLVideoElement | null) => {
      if (!el) {
        elements.current.delete(videoId);
        return;
      }
      elements.current.set(videoId, el);
      if (editor.getState().isPlaying) applyPlayState(videoId, el);
    },
    [editor, applyPlayState],
  );

  useGridSync(masterId, tileIds, elements.current);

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
      const masterEl = m ? elements.current.get(m.id) : undefined;
      if (p.outputMode !== "multi_angle_merged" || !p.multiAnglePlan || !m || !masterEl) return;
      const choice = chooseAngle(p.multiAnglePlan, p.videos, positionOf(masterEl, m) - m.timeOffsetMs, videoId);
      // Choosing the camera already chosen keeps it: the store's action would cancel it.
      if (choice.kind === "chosen" && editor.getState().angleOverrides.get(choice.dotKey) !== videoId) {
        editor.getState().setAngleOverride(choice.dotKey, videoId);
      }
      showNotice(videoId, choice.notice);
    },
    [project, editor, showNotice],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTypingTarget(e.target)) return;
      const n = tileNumberOfKey(e.key, tiles.length);
      if (n === null || !anglePickEnabled) return;
      e.preventDefault();
      chooseAngleForMoment(tiles[n - 1].video.id);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tiles, anglePickEnabled, chooseAngleForMoment]);

  const switchMaster = useCallback(
    (videoId: string) => {
      const p = project.getState();
      const m = p.videos.find((v) => v.id === editor.getState().activeVideoId);
      const next = p.videos.find((v) => v.id === videoId);
      if (!m || !next) return;
      const masterEl = elements.current.get(m.id);
      const t = switchMasterTime(masterEl ? positionOf(masterEl, m) : null, m, next);
      editor.getState().activateVideoAt(videoId, t, { keepPlaying: true });
    },
    [project, editor],
  );

  const onClickTile = useCallback(
    (videoId: string) => {
      const s = editor.getState();
      if (videoId === s.activeVideoId) s.setPlaying(!s.isPlaying);
      else switchMaster(videoId);
    },
    [editor, switchMaster],
  );

  const onMasterStop = useCallback(() => {
    const s = editor.getState();
    const m = project.getState().videos.find((v) => v.id === s.activeVideoId);
    const el = m ? elements.current.get(m.id) : undefined;
    if (!m || !el) return;
    const q = positionOf(el, m);
    s.snapshotPlayhead(q);
    playheadBus.publish(m.id, q);
    s.setPlaying(false);
  }, [editor, project]);

  const onMasterPlay = useCallback(() => editor.getState().setPlaying(true), [editor]);

  if (tiles.length < 2 || !master) {
    return <div className="player-box player-box-empty">至少两路视频才能多机位同播</div>;
  }

  return (
    <div className="grid-player" data-testid="grid-player">
      <div className="grid-tiles">
        {tiles.map((t) => (
          <GridTile
            key={t.video.id}
            video={t.video}
            label={t.label}
            isMaster={t.video.id === masterId}
            notice={notice?.videoId === t.video.id ? notice.text : null}
            anglePickEnabled={anglePickEnabled}
            registerEl={registerEl}
            onClickTile={onClickTile}
            onChooseAngle={chooseAngleForMoment}
            onMasterPause={onMasterStop}
            onMasterPlay={onMasterPlay}
            onMasterLoadedMetadata={applyPendingSeek}
          />
        ))}
      </div>
      {anglePickEnabled && (
        <span className="player-label player-label-bottom-left">{`按 1-${tiles.length} 给当前段定角 · 点格子切主机位`}</span>
      )}
      {videos.length > MAX_TILES && (
        <span className="player-label player-label-bottom-right">{`仅显示前 ${MAX_TILES} 路（共 ${videos.length} 路）`}</span>
      )}
    </div>
  );
}
