import { memo, useRef, useState, type PointerEvent } from "react";
import { useStores } from "../kit/stores";
import { clipKey, type ClipSegment, type VideoSource } from "../model";
import { trimmedRange, type TimeRange, type TimelineGeometry } from "./timelineGeometry";

export interface ClipBlockProps {
  segment: ClipSegment;
  video: VideoSource;
  geometry: TimelineGeometry;
  effectiveStartMs: number;
  effectiveEndMs: number;
  /** Whether a trim is stored for this clip. */
  trimmed: boolean;
  /**
   * Whether the trim handles are made. They show only under the pointer, so
   * the timeline leaves them out of the frame in which it appears.
   */
  handles: boolean;
}

/** A planned clip on its track; its edges drag to trim it. */
export const ClipBlock = memo(function ClipBlock({ segment, video, geometry, effectiveStartMs, effectiveEndMs, trimmed, handles }: ClipBlockProps) {
  const { editor } = useStores();
  const [pending, setPendingState] = useState<TimeRange | null>(null);
  const pendingRef = useRef<TimeRange | null>(null);
  const setPending = (range: TimeRange | null) => {
    pendingRef.current = range;
    setPendingState(range);
  };
  const press = useRef<{ x0: number; range: TimeRange; edge: "in" | "out" } | null>(null);
  const shown = pending ?? { startMs: effectiveStartMs, endMs: effectiveEndMs };
  const scale = geometry.width / geometry.totalMs;
  const x = geometry.msToPx(geometry.videoToRecording(video, shown.startMs));
  const w = Math.max(2, (shown.endMs - shown.startMs) * scale);
  const count = segment.actionCount > 1 ? ` ×${segment.actionCount}` : "";

  const down = (edge: "in" | "out") => (e: PointerEvent<HTMLDivElement>) => {
    e.stopPropagation();
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const range = { startMs: effectiveStartMs, endMs: effectiveEndMs };
    press.current = { x0: e.clientX, range, edge };
    setPending(range);
  };
  const move = (e: PointerEvent<HTMLDivElement>) => {
    const p = press.current;
    if (!p) return;
    const next = trimmedRange(p.edge, p.range, (e.clientX - p.x0) / scale, video.durationMs);
    setPending(next);
    editor.getState().requestSeek(video.id, p.edge === "in" ? next.startMs : next.endMs);
  };
  const up = (e: PointerEvent<HTMLDivElement>) => {
    const p = press.current;
    if (!p) return;
    e.currentTarget.releasePointerCapture?.(e.pointerId);
    press.current = null;
    editor.getState().setSegmentOverride(clipKey(segment), pendingRef.current ?? p.range);
    setPending(null);
  };
  const handle = (edge: "in" | "out", title: string) => (
    <div
      className="clip-handle"
      data-edge={edge}
      title={title}
      onPointerDown={down(edge)}
      onPointerMove={move}
      onPointerUp={up}
      onPointerCancel={up}
      onClick={(e) => e.stopPropagation()}
    />
  );

  return (
    <div
      className="clip-block"
      data-amber={trimmed || pending !== null}
      data-testid="clip-block"
      style={{ left: x, width: w }}
      title={`${segment.actionType} ×${segment.actionCount}`}
      onClick={(e) => {
        e.stopPropagation();
        editor.getState().requestSeek(video.id, shown.startMs);
      }}
    >
      <span className="clip-block-text">{`${segment.actionType}${count}`}</span>
      {handles && handle("in", "拖动调整入点")}
      {handles && handle("out", "拖动调整出点")}
    </div>
  );
});
