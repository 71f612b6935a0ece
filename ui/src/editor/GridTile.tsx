import { memo, useEffect, type SyntheticEvent } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import type { VideoSource } from "../model";
import { usePreviewSource } from "../media/usePreviewSource";
import { ProgressBar } from "./ProgressBar";
import { tileSound } from "./gridSync";
import { applySound, percentOf } from "./playerMedia";
import { useMediaElement } from "./useMediaElement";

export interface GridTileProps {
  video: VideoSource;
  label: string;
  /** Its place in the grid, in the cameras' order. */
  place: number;
  isMaster: boolean;
  notice: string | null;
  anglePickEnabled: boolean;
  registerEl(videoId: string, el: HTMLVideoElement | null): void;
  onClickTile(videoId: string): void;
  onChooseAngle(videoId: string): void;
  onMasterPause(): void;
  onMasterPlay(): void;
  onMasterLoadedMetadata(): void;
}

/**
 * WebKit's GStreamer player can report its pipeline unmuted while it sets up
 * the sound output, and the element takes that over (a "volumechange" with
 * `muted` false, no script involved); a follower must stay silent. The grid's
 * frame loop holds it silent as well, should the event not come.
 */
function keepSilent(e: SyntheticEvent<HTMLVideoElement>) {
  applySound(e.currentTarget, tileSound(false));
}

/**
 * One camera of the grid; only the master is heard and reports its play state.
 * An edit of another camera leaves its props as they were, and it is not
 * rendered again.
 */
export const GridTile = memo(function GridTile(props: GridTileProps) {
  const { video, label, isMaster, notice, anglePickEnabled, registerEl } = props;
  const { editor } = useStores();
  const proxy = useStore(editor, (s) => s.proxyByVideo.get(video.id));
  const { src, isProxy, loadError, onVideoError } = usePreviewSource(video);
  const showPicture = !!src && !loadError;
  const { el, attach } = useMediaElement<HTMLVideoElement>();

  useEffect(() => {
    if (!showPicture) return;
    registerEl(video.id, el.current);
    return () => registerEl(video.id, null);
  }, [showPicture, src, video.id, registerEl]);

  let content;
  if (showPicture) {
    content = (
      <video
        ref={attach}
        className="player-picture"
        src={src}
        preload="auto"
        playsInline
        muted={!isMaster}
        onVolumeChange={isMaster ? undefined : keepSilent}
        data-video-id={video.id}
        onPlay={isMaster ? props.onMasterPlay : undefined}
        onPause={isMaster ? props.onMasterPause : undefined}
        onEnded={isMaster ? props.onMasterPause : undefined}
        onLoadedMetadata={isMaster ? props.onMasterLoadedMetadata : undefined}
        onError={onVideoError}
      />
    );
  } else if (loadError) {
    content = <div className="player-error small">{loadError}</div>;
  } else if (proxy?.state === "generating") {
    const percent = percentOf(proxy.progress);
    content = (
      <div className="player-waiting small">
        <div>{`生成预览 ${percent}%`}</div>
        <ProgressBar percent={percent} className="tile-progress" />
      </div>
    );
  } else {
    content = <div className="player-waiting small">加载中…</div>;
  }

  return (
    <div
      className="grid-tile"
      data-master={isMaster}
      data-testid="grid-tile"
      style={{ order: props.place }}
      title={isMaster ? "主机位（点击播放/暂停）" : "点击切为主机位（保持当前时刻）"}
      onClick={() => props.onClickTile(video.id)}
    >
      {content}
      <span className="player-label player-label-top-left one-line" data-master={isMaster}>
        {`${label} · ${isMaster ? "主机位" : video.fileName}`}
      </span>
      {showPicture && isProxy && <span className="player-label player-label-top-right">代理</span>}
      {anglePickEnabled && showPicture && (
        <button
          type="button"
          className="tile-angle-button"
          title="当前时刻所属的高光段改用此机位供片"
          onClick={(e) => {
            e.stopPropagation();
            props.onChooseAngle(video.id);
          }}
        >
          用此机位
        </button>
      )}
      {notice && <span className="player-label player-label-bottom-left tile-notice">{notice}</span>}
    </div>
  );
});
