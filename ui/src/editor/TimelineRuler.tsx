import { useLayoutEffect, useRef } from "react";
import { formatClock } from "../model";
import { RULER_HEIGHT_PX, tickStepMs, type TimelineGeometry } from "./timelineGeometry";

// Canvas drawing takes colours and fonts as values, so the ruler's fixed ones live here.
const TEXT_COLOUR = "#6b7280";
const LINE_COLOUR = "#374151";
const FONT = "10px ui-monospace, monospace";

/** Ticks of the visible stretch only, on a surface one viewport wide that stays in view. */
export function TimelineRuler({ geometry, scrollLeft, viewportW }: { geometry: TimelineGeometry; scrollLeft: number; viewportW: number }) {
  const canvas = useRef<HTMLCanvasElement | null>(null);

  // Drawn before the frame is shown, so ruler and tracks move together while scrolling.
  useLayoutEffect(() => {
    const surface = canvas.current;
    const ctx = surface?.getContext("2d");
    if (!surface || !ctx) return;
    const ratio = window.devicePixelRatio || 1;
    surface.width = Math.round(viewportW * ratio);
    surface.height = Math.round(RULER_HEIGHT_PX * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, viewportW, RULER_HEIGHT_PX);
    const step = tickStepMs((geometry.width / geometry.totalMs) * 1000);
    ctx.fillStyle = TEXT_COLOUR;
    ctx.strokeStyle = LINE_COLOUR;
    ctx.font = FONT;
    const from = geometry.pxToMs(scrollLeft);
    const to = geometry.pxToMs(scrollLeft + viewportW);
    // The row is clipped where the tracks end, which a short project puts inside the view.
    const end = geometry.width - scrollLeft;
    ctx.beginPath();
    for (let t = Math.floor(from / step) * step; t <= to; t += step) {
      const x = geometry.msToPx(t) - scrollLeft;
      // A tick left of the view would show only the tail of its label.
      if (x < 0) continue;
      ctx.moveTo(x + 0.5, 16);
      ctx.lineTo(x + 0.5, 24);
      const label = formatClock(t);
      // ... and one at the tracks' end only its head.
      if (x + 3 + ctx.measureText(label).width <= end) ctx.fillText(label, x + 3, 14);
    }
    ctx.stroke();
  }, [geometry, scrollLeft, viewportW]);

  return (
    <div className="timeline-ruler-row">
      <div className="timeline-pinned-label" />
      <canvas ref={canvas} className="timeline-ruler" style={{ width: viewportW }} data-testid="timeline-ruler" />
    </div>
  );
}
