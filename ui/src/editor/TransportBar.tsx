import { useEffect, useLayoutEffect, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { formatClock } from "../model";
import { playheadBus } from "../media/playheadBus";
import { frameStepTarget } from "./editorKeys";

export function timeText(positionMs: number, durationMs: number): string {
  return `${formatClock(positionMs)} / ${formatClock(durationMs)}`;
}

/** Play/pause, frame steps, the time and the grid switch under the preview; it acts on the active video. */
export function TransportBar() {
  const { project, editor } = useStores();
  const activeId = useStore(editor, (s) => s.activeVideoId);
  const video = useStore(project, (s) => s.videos.find((v) => v.id === activeId) ?? null);
  const videoCount = useStore(project, (s) => s.videos.length);
  const isPlaying = useStore(editor, (s) => s.isPlaying);
  const playheadMs = useStore(editor, (s) => s.playheadMs);
  const previewMode = useStore(editor, (s) => s.previewMode);
  const time = useRef<HTMLSpanElement | null>(null);
  const videoId = video?.id ?? null;
  const durationMs = video?.durationMs ?? 0;

  // The text has no React children: the store's playhead and the bus both write it in place.
  useLayoutEffect(() => {
    if (time.current) time.current.textContent = timeText(playheadMs, durationMs);
  }, [playheadMs, durationMs, videoId]);

  // Written straight into the text: playback must not re-render the screen every frame.
  useEffect(() => {
    if (!videoId) return;
    return playheadBus.subscribe((id, ms) => {
      if (id === videoId && time.current) time.current.textContent = timeText(ms, durationMs);
    });
  }, [videoId, durationMs]);

  if (!video) return null;

  const step = (direction: -1 | 1) => {
    const s = editor.getState();
    s.setPlaying(false);
    s.requestSeek(video.id, frameStepTarget(video, s.playheadMs, direction));
  };

  return (
    <div className="transport-bar" data-testid="transport-bar">
      <button type="button" className="transport-button" title="播放/暂停（空格）" onClick={() => editor.getState().setPlaying(!editor.getState().isPlaying)}>
        {isPlaying ? "⏸" : "▶"}
      </button>
      <button type="button" className="transport-button" title="上一帧（←）" onClick={() => step(-1)}>
        ⏮
      </button>
      <button type="button" className="transport-button" title="下一帧（→）" onClick={() => step(1)}>
        ⏭
      </button>
      <span ref={time} className="transport-time" data-testid="transport-time" />
      {videoCount >= 2 && (
        <button
          type="button"
          className="transport-grid-switch"
          data-active={previewMode === "grid"}
          title="多机位同播宫格：全部机位同步播放，点格子切主机位、边看边选供片机位"
          onClick={() => editor.getState().setPreviewMode(previewMode === "grid" ? "single" : "grid")}
        >
          ⊞ 多机位
        </button>
      )}
    </div>
  );
}
