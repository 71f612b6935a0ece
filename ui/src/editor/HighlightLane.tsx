import { memo, useMemo } from "react";
import type { HighlightCandidate, VideoSource } from "../model";
import { formatClock } from "../model";
import { useStores } from "../kit/stores";
import { isInWindow, LABEL_WIDTH_PX, lowerBound, type Placement, type TimelineGeometry } from "./timelineGeometry";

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

/** The candidates the lane shows (all but the ignored ones) in time order, with their times for halving. */
export function laneCandidates(candidates: readonly HighlightCandidate[]): { shown: HighlightCandidate[]; times: number[] } {
  // The sort is stable and the marks come in time order already: the order stays the file's.
  const shown = candidates.filter((c) => c.status !== "ignored").sort((a, b) => a.tRelMs - b.tRelMs);
  return { shown, times: shown.map((c) => c.tRelMs) };
}

export interface HighlightLaneProps {
  candidates: readonly HighlightCandidate[];
  videos: readonly Placement[];
  geometry: TimelineGeometry;
  visibleFromPx: number;
  visibleToPx: number;
}

export const HighlightLane = memo(function HighlightLane({ candidates, videos, geometry, visibleFromPx, visibleToPx }: HighlightLaneProps) {
  const { editor } = useStores();
  const { shown, times } = useMemo(() => laneCandidates(candidates), [candidates]);
  if (shown.length === 0) return null;
  const win = { fromPx: visibleFromPx, toPx: visibleToPx };
  // Only the candidates of the drawn stretch are visited; a millisecond of slack either side keeps
  // the exact test below the one that decides.
  const first = lowerBound(times, geometry.pxToMs(visibleFromPx) - 1);
  const lastMs = geometry.pxToMs(visibleToPx) + 1;
  const inView: HighlightCandidate[] = [];
  for (let i = first; i < shown.length && times[i] <= lastMs; i++) inView.push(shown[i]);
  return (
    <div className="timeline-lane" style={{ width: geometry.width + LABEL_WIDTH_PX }}>
      <div className="timeline-pinned-label timeline-lane-label">{`✦ 高光 ${shown.length}`}</div>
      <div className="timeline-lane-area" style={{ width: geometry.width }}>
        {inView.map((c) => {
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
