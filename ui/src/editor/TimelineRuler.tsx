import { useLayoutEffect, useRef } from "react";
import { formatClock } from "../model";
import { RULER_HEIGHT_PX, tickStepMs, type TimelineGeometry } from "./timelineGeometry";

// Canvas drawing takes colours and fonts as values, so the ruler's fixed ones live here.
const TEXT_COLOUR = "#6b7280";
const LINE_COLOUR = "#374151";
const FONT = "10px ui-monospace, monospace";

type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/**
 * A surface apart from the page, where the engine has one. Setting a font on
 * a canvas of the page makes WebKit bring every style of the page up to date
 * first; on the render that shows the timeline (marks just loaded) those are
 * the styles of hundreds of new elements, worked out in the middle of React's
 * commit. An offscreen surface waits for no page style, and its picture is
 * copied onto the page's canvas whole. The copy is a drawing like any other,
 * which the engine puts on the screen when it paints; taking the picture off
 * the surface as an image of its own instead would make the engine finish
 * every stroke and letter there and then, in the middle of the commit.
 */
function offscreenSurface(): OffscreenCanvas | null {
  if (typeof OffscreenCanvas === "undefined") return null;
  const surface = new OffscreenCanvas(1, 1);
  return surface.getContext("2d") ? surface : null;
}

/**
 * The page's one offscreen surface, made when a ruler is first drawn and kept
 * while the page runs: the ruler is made anew whenever marks are loaded, and
 * a fresh surface would set up its context and font again in that commit.
 * Each drawing is copied off it at once, so rulers can share it.
 */
let shared: OffscreenCanvas | null = null;

function sharedSurface(): OffscreenCanvas | null {
  return (shared ??= offscreenSurface());
}

function drawRuler(ctx: Context2D, ratio: number, geometry: TimelineGeometry, scrollLeft: number, viewportW: number) {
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
}

/** Ticks of the visible stretch only, on a surface one viewport wide that stays in view. */
export function TimelineRuler({ geometry, scrollLeft, viewportW }: { geometry: TimelineGeometry; scrollLeft: number; viewportW: number }) {
  const canvas = useRef<HTMLCanvasElement | null>(null);

  // Drawn before the frame is shown, so ruler and tracks move together while scrolling.
  useLayoutEffect(() => {
    const shown = canvas.current;
    if (!shown) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(viewportW * ratio);
    const height = Math.round(RULER_HEIGHT_PX * ratio);
    shown.width = width;
    shown.height = height;
    const apart = sharedSurface();
    const ctx = shown.getContext("2d");
    if (!ctx) return;
    if (apart) {
      apart.width = width;
      apart.height = height;
      drawRuler(apart.getContext("2d")!, ratio, geometry, scrollLeft, viewportW);
      // Sizing the page's canvas has cleared it and reset its transform: the picture lands pixel for pixel.
      ctx.drawImage(apart, 0, 0);
      return;
    }
    drawRuler(ctx, ratio, geometry, scrollLeft, viewportW);
  }, [geometry, scrollLeft, viewportW]);

  return (
    <div className="timeline-ruler-row">
      <div className="timeline-pinned-label" />
      <canvas ref={canvas} className="timeline-ruler" style={{ width: viewportW }} data-testid="timeline-ruler" />
    </div>
  );
}
