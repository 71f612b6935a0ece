import { memo } from "react";
import type { HighlightCandidate, VideoSource } from "../model";
import { formatClock } from "../model";
import { useStores } from "../app/stores";
import { isInWindow, LABEL_WIDTH_PX, type TimelineGeometry } from "./timelineGeometry";

/** The video a candidate jumps into: the active one when it holds the moment, else the first that does. */
export function candidateTarget(
  tRelMs: number,
  videos: readonly Pick<VideoSource, "id" | "timeOffsetMs" | "durationMs">[],
  activeId: string | null,
): { videoId: string; ms: number } | null {
  const inside = (v: Pick<VideoSource, "timeOffsetMs" | "durationMs">) => {
    const t = tRelMs + v.timeOffsetMs;
    return t >= 0 && t <= v.durationMs;
  };
  const active = videos.find((v) => v.id === activeId);
  const target = active && inside(active) ? active : videos.find(inside);
  return target ? { videoId: target.id, ms: tRelMs + target.timeOffsetMs } : null;
}

export function candidateTone(c: Pick<HighlightCandidate, "priority" | "status">): "critical" | "confirmed" | "candidate" {
  if (c.priority === "critical") return "critical";
  return c.status === "confirmed" ? "confirmed" : "candidate";
}

export interface HighlightLaneProps {
  candidates: readonly HighlightCandidate[];
  videos: readonly VideoSource[];
  geometry: TimelineGeometry;
  visibleFromPx: number;
  visibleToPx: number;
}

export const HighlightLane = memo(function HighlightLane({ candidates, videos, geometry, visibleFromPx, visibleToPx }: HighlightLaneProps) {
  const { editor } = useStores();
  const shown = candidates.filter((c) => c.status !== "ignored");
  if (shown.length === 0) return null;
  const win = { fromPx: visibleFromPx, toPx: visibleToPx };
  return (
    <div className="timeline-lane" style={{ width: geometry.width + LABEL_WIDTH_PX }}>
      <div className="timeline-pinned-label timeline-lane-label">{`✦ 高光 ${shown.length}`}</div>
      <div className="timeline-lane-area" style={{ width: geometry.width }}>
        {shown.map((c) => {
          const x = geometry.msToPx(c.tRelMs);
          if (!isInWindow(x, 0, win)) return null;
          const critical = c.priority === "critical";
          return (
            <button
              type="button"
              key={c.eventUuid}
              className="timeline-candidate"
              data-tone={candidateTone(c)}
              style={{ left: x }}
              title={`高光 ${formatClock(c.tRelMs)} · ${c.source}${critical ? " · 关键" : ""}（点击跳转）`}
              onClick={() => {
                const s = editor.getState();
                const target = candidateTarget(c.tRelMs, videos, s.activeVideoId);
                if (target) s.requestSeek(target.videoId, target.ms);
              }}
            />
          );
        })}
      </div>
    </div>
  );
});
