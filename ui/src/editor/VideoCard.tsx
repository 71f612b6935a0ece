import { memo, useState } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { formatDurationText, playbackSpeedOptions, type VideoSource } from "../model";
import { ActionFilterChips } from "./ActionFilterChips";
import { EndpointFilterChips } from "./EndpointFilterChips";
import { NumberField } from "./NumberField";
import {
  extraBadges,
  offsetSecondsText,
  readLeadSeconds,
  readOffsetMs,
  selectedCountText,
  formatBadge,
} from "./videoCardTexts";

export interface VideoCardProps {
  video: VideoSource;
  position: number;
  count: number;
  isBaseline: boolean;
  reasons: readonly string[];
}

const leadText = (seconds: number) => String(seconds);

/** Whole seconds a clip reaches before ("前") or after ("后") its mark. */
function LeadField(props: { label: string; seconds: number; busy: boolean; onApply: (seconds: number) => void }) {
  return (
    <label className="field-group">
      {props.label}
      <NumberField
        label={props.label}
        className="number-field lead-field"
        value={props.seconds}
        format={leadText}
        read={readLeadSeconds}
        onApply={props.onApply}
        min={0}
        max={60}
        step={1}
        disabled={props.busy}
      />
      秒
    </label>
  );
}

/** One video: what it is, where it stands in the list, and its own clip settings. */
export const VideoCard = memo(function VideoCard({ video, position, count, isBaseline, reasons }: VideoCardProps) {
  const { project, editor, exportJob } = useStores();
  const active = useStore(editor, (s) => s.activeVideoId === video.id);
  const busy = useStore(exportJob, (s) => s.status === "processing");
  const id = video.id;
  const store = project.getState;
  const format = formatBadge(video, isBaseline, reasons);

  return (
    <li
      className="video-card"
      data-active={active}
      title={active ? "正在预览" : "点击在播放器中预览"}
      onClick={() => editor.getState().setActiveVideo(id)}
    >
      <div className="video-card-header">
        <span className="video-card-letter">{String.fromCharCode(65 + position)}</span>
        <div className="video-card-title">
          <div className="video-card-name">
            <span aria-hidden="true">🎬</span>
            <span className="one-line" title={video.fileName}>
              {video.fileName}
            </span>
          </div>
          <div className="badges">
            <span className="badge">{formatDurationText(video.durationMs)}</span>
            <span className="badge" data-tone={format.tone} title={format.tooltip}>
              {format.text}
            </span>
            {extraBadges(video).map((b) => (
              <span key={b.kind} className="badge" data-kind={b.kind} title={b.tooltip}>
                {b.text}
              </span>
            ))}
          </div>
        </div>
        <div className="video-card-moves">
          <button type="button" className="icon-button" title="上移" disabled={busy || position === 0} onClick={() => store().moveVideoUp(id)}>
            ↑
          </button>
          <button
            type="button"
            className="icon-button"
            title="下移"
            disabled={busy || position === count - 1}
            onClick={() => store().moveVideoDown(id)}
          >
            ↓
          </button>
          <button
            type="button"
            className="icon-button"
            title="移除"
            disabled={busy}
            onClick={(e) => {
              // Removing must not make the removed video the active one.
              e.stopPropagation();
              store().removeVideo(id);
            }}
          >
            ✕
          </button>
        </div>
      </div>

      <div className="video-card-settings">
        <LeadField
          label="前"
          seconds={video.preSeconds}
          busy={busy}
          onApply={(s) => store().updateVideoClipSettings(id, { preSeconds: s })}
        />
        <LeadField
          label="后"
          seconds={video.postSeconds}
          busy={busy}
          onApply={(s) => store().updateVideoClipSettings(id, { postSeconds: s })}
        />
        <label
          className="field-group"
          title="时间偏移：dot 在该机位上的实际时刻 = 打点时间 + 偏移。正值=该机位起拍早于打点起点。自动模式下由 mp4 creation_time 计算"
        >
          偏移
          <NumberField
            label="偏移"
            className="number-field offset-field"
            value={video.timeOffsetMs}
            format={offsetSecondsText}
            read={readOffsetMs}
            onApply={(ms) => store().setVideoTimeOffset(id, ms)}
            min={-60}
            max={60}
            step={0.1}
            disabled={busy}
          />
          秒
          <span className="offset-mode" data-manual={video.timeOffsetMode === "manual"}>
            {video.timeOffsetMode === "manual" ? "(手动)" : "(自动)"}
          </span>
        </label>
        <div className="speed-group">
          <span>倍速</span>
          {playbackSpeedOptions.map((speed) => (
            <button
              key={speed}
              type="button"
              className="speed-button"
              data-selected={speed === video.playbackSpeed}
              title={speed === 0.25 || speed === 4 ? "极端倍速可能造成轻微音频失真" : undefined}
              disabled={busy}
              onClick={() => store().setVideoPlaybackSpeed(id, speed)}
            >
              {`${speed}x`}
            </button>
          ))}
        </div>
      </div>

      <VideoCardFilters video={video} busy={busy} />
    </li>
  );
});

/**
 * The card's filter rows. They follow the marks' actions and devices, which
 * loading marks changes for every card: only these rows are drawn again then,
 * not the whole card.
 */
const VideoCardFilters = memo(function VideoCardFilters({ video, busy }: { video: VideoSource; busy: boolean }) {
  const { project } = useStores();
  const actionCount = useStore(project, (s) => s.availableActions.length);
  const endpointCount = useStore(project, (s) => s.availableEndpoints.length);
  const [actionsOpen, setActionsOpen] = useState(false);
  const [devicesOpen, setDevicesOpen] = useState(false);
  return (
    <>
      {actionCount >= 2 && (
        <div className="video-card-filter">
          <button type="button" className="filter-row" disabled={busy} aria-expanded={actionsOpen} onClick={() => setActionsOpen((o) => !o)}>
            {`${actionsOpen ? "▼" : "▶"} 动作筛选 · ${selectedCountText(video.selectedActions, actionCount)}`}
          </button>
          {actionsOpen && <ActionFilterChips video={video} />}
        </div>
      )}
      {endpointCount >= 2 && (
        <div className="video-card-filter">
          <button type="button" className="filter-row" disabled={busy} aria-expanded={devicesOpen} onClick={() => setDevicesOpen((o) => !o)}>
            {`${devicesOpen ? "▼" : "▶"} 设备筛选 · ${selectedCountText(video.selectedEndpoints, endpointCount)}`}
          </button>
          {devicesOpen && <EndpointFilterChips video={video} />}
        </div>
      )}
    </>
  );
});
