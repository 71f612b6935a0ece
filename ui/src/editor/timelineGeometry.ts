// The timeline's arithmetic: one axis of mark time for every video, the
// ruler's tick step, zoom steps, the rendering window and trimming.
import type { MarkerData, VideoSource } from "../model";

export const LABEL_WIDTH_PX = 160;
export const RULER_HEIGHT_PX = 24;
export const TRACK_HEIGHT_PX = 56;
export const DEFAULT_VIEWPORT_PX = 800;
export const TICK_STEPS_S = [1, 2, 5, 10, 30, 60, 120, 300, 600] as const;
export const MIN_TICK_SPACING_PX = 60;
export const ZOOM_BUTTON_FACTOR = 1.5;
export const ZOOM_WHEEL_FACTOR = 1.2;
export const TRIM_SNAP_MS = 100;
export const SHORTEST_CLIP_MS = 500;

type Placed = Pick<VideoSource, "timeOffsetMs">;

/** What the axis takes from a video: where it lies on mark time, and its id to find it by. */
export type Placement = Pick<VideoSource, "id" | "timeOffsetMs" | "durationMs">;

/**
 * `previous` while the videos lie where they lay (same ids, offsets and
 * lengths, in the same order), else `videos`: an edit of a video's filters,
 * speed or lead keeps the axis, and everything drawn on it, as it was.
 */
export function keptPlacements(videos: readonly Placement[], previous: readonly Placement[] | undefined): readonly Placement[] {
  if (!previous || previous.length !== videos.length) return videos;
  for (let i = 0; i < videos.length; i++) {
    const a = videos[i];
    const b = previous[i];
    if (a.id !== b.id || !Object.is(a.timeOffsetMs, b.timeOffsetMs) || !Object.is(a.durationMs, b.durationMs)) return videos;
  }
  return previous;
}

export interface TimelineGeometry {
  originMs: number;
  totalMs: number;
  width: number;
  msToPx(markMs: number): number;
  pxToMs(x: number): number;
  videoToRecording(video: Placed, videoMs: number): number;
  recordingToVideo(video: Placed, markMs: number): number;
}

/** The latest mark time: dots and candidates alike (ignored ones too); 0 without marks. */
export function lastMarkMs(marks: Pick<MarkerData, "dotRecords" | "candidateHighlights"> | null): number {
  let last = 0;
  if (!marks) return last;
  for (const d of marks.dotRecords) if (d.recordingTimeMs > last) last = d.recordingTimeMs;
  for (const c of marks.candidateHighlights) if (c.tRelMs > last) last = c.tRelMs;
  return last;
}

export function buildTimelineGeometry(
  videos: readonly Pick<VideoSource, "timeOffsetMs" | "durationMs">[],
  lastMs: number,
  pxPerSecond: number,
): TimelineGeometry {
  let start = 0;
  let end = lastMs;
  for (const v of videos) {
    start = Math.min(start, 0 - v.timeOffsetMs);
    end = Math.max(end, 0 - v.timeOffsetMs + v.durationMs);
  }
  const totalMs = Math.max(1000, end - start);
  const scale = pxPerSecond / 1000;
  return {
    originMs: start,
    totalMs,
    width: totalMs * scale,
    msToPx: (m) => (m - start) * scale,
    pxToMs: (x) => x / scale + start,
    videoToRecording: (v, t) => t - v.timeOffsetMs,
    recordingToVideo: (v, m) => m + v.timeOffsetMs,
  };
}

/** The first tick step (ms) whose spacing is at least 60 px, else 600 s. */
export function tickStepMs(pxPerSecond: number): number {
  const step = TICK_STEPS_S.find((s) => s * pxPerSecond >= MIN_TICK_SPACING_PX) ?? 600;
  return step * 1000;
}

/** The zoom after one wheel notch: up (negative delta) zooms in. The store holds it within its bounds. */
export function wheelZoom(pxPerSecond: number, deltaY: number): number {
  return deltaY < 0 ? pxPerSecond * ZOOM_WHEEL_FACTOR : pxPerSecond / ZOOM_WHEEL_FACTOR;
}

export interface RenderWindow {
  fromPx: number;
  toPx: number;
}

/** One viewport left of the scroll offset to two viewports right of it. */
export function renderWindow(scrollLeft: number, viewportW: number): RenderWindow {
  return { fromPx: scrollLeft - viewportW, toPx: scrollLeft + 2 * viewportW };
}

/**
 * The window actually drawn: what the viewport shows of the track area (it
 * begins behind the label column) and an eighth of a viewport either side,
 * moving in steps of that eighth (in whole pixels). Like the tables' rows, only what is in
 * view is made, and a scroll re-renders the tracks only every so many
 * pixels. It always lies inside `renderWindow` and always covers the view
 * with at least one step to spare on either side.
 */
export function steppedRenderWindow(scrollLeft: number, viewportW: number): RenderWindow {
  if (!(viewportW > 2 * LABEL_WIDTH_PX)) return renderWindow(scrollLeft, viewportW);
  // Whole pixels: the marks' surface then stands on a pixel edge, and a mark is
  // drawn on the same pixel column wherever the window has moved to.
  const step = Math.floor(viewportW / 8);
  const q = Math.floor(scrollLeft / step) * step;
  return { fromPx: q - LABEL_WIDTH_PX - step, toPx: q + viewportW - LABEL_WIDTH_PX + 2 * step };
}

/** How far a shape drawn at a point reaches to its side: half a candidate's turned square, and then some. */
const SHAPE_REACH_PX = 12;

/**
 * What the viewport shows of the track area, in whole pixels, and the reach
 * of a shape whose point lies just past the view's edge: the window of the
 * frame in which the timeline appears, before its spare steps are added.
 */
export function viewWindow(scrollLeft: number, viewportW: number): RenderWindow {
  return {
    fromPx: Math.floor(scrollLeft - LABEL_WIDTH_PX - SHAPE_REACH_PX),
    toPx: Math.ceil(scrollLeft + viewportW - LABEL_WIDTH_PX + SHAPE_REACH_PX),
  };
}

export function isInWindow(x: number, w: number, win: RenderWindow): boolean {
  return x + w >= win.fromPx && x <= win.toPx;
}

/** The nearest multiple of 100 ms, halves up. */
export function snapTo100Ms(ms: number): number {
  return Math.floor(ms / TRIM_SNAP_MS + 0.5) * TRIM_SNAP_MS;
}

export interface TimeRange {
  startMs: number;
  endMs: number;
}

/**
 * The range after moving one edge of `pressed` by deltaMs. An edge is held
 * between the video's ends and 500 ms from the other edge; when a clip is too
 * short for both, staying inside the video wins.
 */
export function trimmedRange(edge: "in" | "out", pressed: TimeRange, deltaMs: number, durationMs: number): TimeRange {
  if (edge === "in") {
    const held = Math.max(0, Math.min(pressed.endMs - SHORTEST_CLIP_MS, pressed.startMs + deltaMs));
    return { startMs: snapTo100Ms(held), endMs: pressed.endMs };
  }
  const held = Math.min(durationMs, Math.max(pressed.startMs + SHORTEST_CLIP_MS, pressed.endMs + deltaMs));
  return { startMs: pressed.startMs, endMs: snapTo100Ms(held) };
}

/** Index of the first entry of the ascending list `sorted` that is ≥ value. */
export function lowerBound(sorted: ArrayLike<number>, value: number): number {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
