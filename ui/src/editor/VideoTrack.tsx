import { memo, useLayoutEffect, useMemo, useRef } from "react";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";
import { useStores } from "../kit/stores";
import { clipKey, dotOrder, formatClock, type ClipSegment, type DotRecord, type MarkerData, type VideoSource } from "../model";
import { ClipBlock } from "./ClipBlock";
import { isInWindow, lowerBound, TRACK_HEIGHT_PX, type TimelineGeometry } from "./timelineGeometry";
import { buildTrackLane, laneClipsBetween, overridesOfVideo } from "./trackLane";

/** The dots in mark-time order with their times, so a track finds its window's dots by halving. */
export interface SortedDots {
  dots: readonly DotRecord[];
  times: ArrayLike<number>;
}

export function sortDots(marks: MarkerData | null): SortedDots {
  const all = marks?.dotRecords ?? [];
  // Planning has put them in this order already (ties in file order) and keeps it with the list;
  // marks that come in time order are that order themselves.
  const byTime = dotOrder(all).byTime;
  let inOrder = true;
  for (let k = 0; k < byTime.length && inOrder; k++) inOrder = byTime[k] === k;
  const dots = inOrder ? all : Array.from(byTime, (i) => all[i]);
  const times = new Float64Array(dots.length);
  for (let k = 0; k < dots.length; k++) times[k] = dots[k].recordingTimeMs;
  return { dots, times };
}

let colours: { inside: string; outside: string } | null = null;

/** The stylesheet's mark colours, read once: reading styles in the middle of a render forces a style pass. */
function markColours() {
  if (!colours) {
    const style = getComputedStyle(document.documentElement);
    colours = {
      inside: style.getPropertyValue("--color-dot").trim() || "white",
      outside: style.getPropertyValue("--color-dot-outside").trim() || "gray",
    };
  }
  return colours;
}

export function offsetLabel(video: Pick<VideoSource, "durationMs" | "timeOffsetMs">): string {
  const offset = video.timeOffsetMs !== 0 ? ` · 偏移 ${(video.timeOffsetMs / 1000).toFixed(1)}s` : "";
  return `${formatClock(video.durationMs)}${offset}`;
}

export interface VideoTrackProps {
  video: VideoSource;
  markerData: MarkerData | null;
  sortedDots: SortedDots;
  /** The video's planned clips (entries of other videos are skipped). */
  segments: readonly ClipSegment[];
  geometry: TimelineGeometry;
  visibleFromPx: number;
  visibleToPx: number;
  isActive: boolean;
  /** Whether the clips' trim handles are made (see ClipBlock). */
  handles: boolean;
}

/** One camera: its span, its planned clips and every mark, on the common axis. */
export const VideoTrack = memo(function VideoTrack(props: VideoTrackProps) {
  const { video, sortedDots, segments, geometry, visibleFromPx, visibleToPx, isActive, handles } = props;
  const { editor } = useStores();
  // Only this video's trims: a trim on another camera leaves this track as it is.
  const overrides = useStore(editor, useShallow((s) => overridesOfVideo(s.segmentOverrides, video.id)));
  const lane = useMemo(() => buildTrackLane(segments, video.id, overrides), [segments, video.id, overrides]);
  const win = { fromPx: visibleFromPx, toPx: visibleToPx };
  const scale = geometry.width / geometry.totalMs;

  // The drawn stretch on the video's own time line, a millisecond wider either
  // side: the lane finds the clips that may meet it, the exact test decides.
  const windowStartMs = geometry.recordingToVideo(video, geometry.pxToMs(visibleFromPx)) - 1;
  const windowEndMs = geometry.recordingToVideo(video, geometry.pxToMs(visibleToPx)) + 1;

  const spanX = geometry.msToPx(geometry.videoToRecording(video, 0));
  const spanW = video.durationMs * scale;

  // Thousands of marks are drawn on one surface per track, not as elements:
  // a zoom step must answer within a display frame.
  const marks = useRef<HTMLCanvasElement | null>(null);
  const drawFrom = Math.max(0, visibleFromPx);
  const drawTo = Math.min(geometry.width, visibleToPx);
  useLayoutEffect(() => {
    const surface = marks.current;
    const ctx = surface?.getContext("2d");
    if (!surface || !ctx) return;
    const w = Math.max(0, Math.ceil(drawTo - drawFrom));
    const h = TRACK_HEIGHT_PX;
    const ratio = window.devicePixelRatio || 1;
    surface.width = Math.round(w * ratio);
    surface.height = Math.round(h * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const { inside, outside } = markColours();
    let drawn = 0;
    for (let i = lowerBound(sortedDots.times, geometry.pxToMs(drawFrom)); i < sortedDots.dots.length; i++) {
      const d = sortedDots.dots[i];
      const x = geometry.msToPx(d.recordingTimeMs);
      if (x > drawTo) break;
      const t = d.recordingTimeMs + video.timeOffsetMs;
      ctx.fillStyle = t < 0 || t > video.durationMs ? outside : inside;
      ctx.fillRect(Math.floor(x - drawFrom), 0, 1, h);
      drawn++;
    }
    surface.dataset.marks = String(drawn);
  }, [sortedDots, geometry, drawFrom, drawTo, video.timeOffsetMs, video.durationMs]);

  /** The nearest mark within 3 px of x names itself in the hover title. */
  const titleAt = (x: number): string => {
    const times = sortedDots.times;
    let best = -1;
    let bestPx = 3.5;
    for (let i = lowerBound(times, geometry.pxToMs(x - 3)); i < times.length; i++) {
      const dx = Math.abs(geometry.msToPx(times[i]) - x);
      if (geometry.msToPx(times[i]) > x + 3) break;
      if (dx < bestPx) {
        best = i;
        bestPx = dx;
      }
    }
    if (best < 0) return "";
    const d = sortedDots.dots[best];
    return `${d.action} · ${formatClock(d.recordingTimeMs)}`;
  };

  return (
    <div className="timeline-track" data-active={isActive} data-testid="timeline-track">
      <button
        type="button"
        className="timeline-track-label"
        data-active={isActive}
        title={video.fileName}
        onClick={() => editor.getState().setActiveVideo(video.id)}
      >
        <span className="one-line">{video.fileName}</span>
        <span className="small muted">{offsetLabel(video)}</span>
      </button>
      <div
        className="timeline-track-area"
        data-active={isActive}
        style={{ width: geometry.width }}
        onMouseMove={(e) => {
          const title = titleAt(e.clientX - e.currentTarget.getBoundingClientRect().left);
          if (e.currentTarget.title !== title) e.currentTarget.title = title;
        }}
        onClick={(e) => {
          const x = e.clientX - e.currentTarget.getBoundingClientRect().left;
          const t = geometry.recordingToVideo(video, geometry.pxToMs(x));
          if (t >= 0 && t <= video.durationMs) editor.getState().requestSeek(video.id, t);
        }}
      >
        {isInWindow(spanX, spanW, win) && <div className="timeline-span" style={{ left: spanX, width: spanW }} />}
        <canvas ref={marks} className="timeline-marks" style={{ left: drawFrom, width: Math.max(0, drawTo - drawFrom) }} data-testid="timeline-marks" />
        {laneClipsBetween(lane, windowStartMs, windowEndMs).map((c) => {
          const x = geometry.msToPx(geometry.videoToRecording(video, c.startMs));
          if (!isInWindow(x, (c.endMs - c.startMs) * scale, win)) return null;
          return (
            <ClipBlock
              key={clipKey(c.clip)}
              segment={c.clip}
              video={video}
              geometry={geometry}
              effectiveStartMs={c.startMs}
              effectiveEndMs={c.endMs}
              trimmed={c.trimmed}
              handles={handles}
            />
          );
        })}
      </div>
    </div>
  );
});
