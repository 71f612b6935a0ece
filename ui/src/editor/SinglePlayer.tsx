import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { isSplitRecording } from "../media/previewRoute";
import { playheadBus } from "../media/playheadBus";
import { usePreviewSource } from "../media/usePreviewSource";
import { loopRestartMs } from "./playbackLoop";
import { ProgressBar } from "./ProgressBar";
import { hasMetadata, percentOf, positionOf, seekTo, startPlaying } from "./playerMedia";
import { useMediaElement } from "./useMediaElement";

/** The active video in the preview area; it publishes the live position while it plays. */
export function SinglePlayer() {
  const { project, editor } = useStores();
  const activeId = useStore(editor, (s) => s.activeVideoId);
  const video = useStore(project, (s) => s.videos.find((v) => v.id === activeId) ?? null);
  const isPlaying = useStore(editor, (s) => s.isPlaying);
  const pendingSeekMs = useStore(editor, (s) => s.pendingSeekMs);
  const proxy = useStore(editor, (s) => (video ? s.proxyByVideo.get(video.id) : undefined));
  const { src, isProxy, loadError, onVideoError } = usePreviewSource(video);
  const { el, attach } = useMediaElement<HTMLVideoElement>();
  const videoRef = useRef(video);
  videoRef.current = video;
  const videoId = video?.id ?? null;

  const applyPendingSeek = () => {
    const pending = editor.getState().pendingSeekMs;
    const v = videoRef.current;
    if (pending === null || !v || !hasMetadata(el.current)) return;
    seekTo(el.current, v, pending);
    editor.getState().consumeSeek();
  };

  // Before the play state, so a step pressed during playback pauses on the new frame.
  useEffect(applyPendingSeek, [pendingSeekMs, src, videoId, editor]);

  useEffect(() => {
    const media = el.current;
    if (!src || !media) return;
    if (isPlaying) startPlaying(media, () => editor.getState().setPlaying(false));
    else media.pause();
  }, [isPlaying, src, editor]);

  useEffect(() => {
    if (!isPlaying || !videoId) return;
    let frame = 0;
    const tick = () => {
      const media = el.current;
      const v = videoRef.current;
      if (media && v) {
        const position = positionOf(media, v);
        const restart = loopRestartMs(editor.getState().loopRange, v.id, position);
        if (restart !== null) seekTo(media, v, restart);
        else playheadBus.publish(v.id, position);
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [isPlaying, videoId, editor]);

  if (!video) return <div className="player-box player-box-empty">选择一个视频开始预览</div>;

  const stopped = () => {
    const media = el.current;
    const v = videoRef.current;
    if (!media || !v) return;
    const position = positionOf(media, v);
    editor.getState().snapshotPlayhead(position);
    playheadBus.publish(v.id, position);
    editor.getState().setPlaying(false);
  };

  const showPicture = !!src && !loadError;
  let content;
  if (showPicture) {
    content = (
      <video
        ref={attach}
        className="player-picture"
        src={src}
        preload="auto"
        playsInline
        data-testid="single-video"
        onClick={() => editor.getState().setPlaying(!editor.getState().isPlaying)}
        onPlay={() => editor.getState().setPlaying(true)}
        onPause={stopped}
        onEnded={stopped}
        onError={onVideoError}
        onLoadedMetadata={applyPendingSeek}
      />
    );
  } else if (loadError) {
    content = <div className="player-error">{loadError}</div>;
  } else if (proxy?.state === "generating") {
    const percent = percentOf(proxy.progress);
    content = (
      <div className="player-waiting" data-testid="proxy-progress">
        <div>{`正在生成预览（${percent}%）`}</div>
        <div className="small muted">
          {isSplitRecording(video)
            ? "分段录制需先拼成一条预览（仅首次，之后秒开）；时间轴与剪辑不受影响，可先继续操作"
            : "该格式无法直接预览，首次需转码；时间轴与剪辑不受影响，可先继续操作"}
        </div>
        <ProgressBar percent={percent} className="player-progress" />
      </div>
    );
  } else {
    content = <div className="player-waiting">加载中…</div>;
  }

  return (
    <div className="player-box" data-testid="single-player">
      {content}
      {showPicture && isProxy && <span className="player-label player-label-top-right">预览代理 · 导出用原片</span>}
      <span className="player-label player-label-bottom-left one-line" title={video.fileName}>
        {video.fileName}
      </span>
    </div>
  );
}
