import { useEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { clipsByVideo, NO_CLIPS, type ClipsByVideo } from "./cameraClips";
import { HighlightLane } from "./HighlightLane";
import { PlayheadLine } from "./PlayheadLine";
import {
  buildTimelineGeometry,
  DEFAULT_VIEWPORT_PX,
  keptPlacements,
  lastMarkMs,
  LABEL_WIDTH_PX,
  steppedRenderWindow,
  viewWindow,
  wheelZoom,
  ZOOM_BUTTON_FACTOR,
  type Placement,
} from "./timelineGeometry";
import { TimelineRuler } from "./TimelineRuler";
import { usePaintedOnce } from "./usePaintedOnce";
import { sortDots, VideoTrack } from "./VideoTrack";

/** Every camera, the marks and the candidates on one axis of mark time, with zoom and horizontal scrolling. */
export function Timeline() {
  const { project, editor } = useStores();
  const videos = useStore(project, (s) => s.videos);
  const markerData = useStore(project, (s) => s.markerData);
  const segments = useStore(project, (s) => s.segments);
  const plan = useStore(project, (s) => s.multiAnglePlan);
  const pxPerSecond = useStore(editor, (s) => s.pxPerSecond);
  const activeId = useStore(editor, (s) => s.activeVideoId);
  const [scrollLeft, setScrollLeft] = useState(0);
  const [viewportW, setViewportW] = useState(DEFAULT_VIEWPORT_PX);
  const scroller = useRef<HTMLDivElement | null>(null);
  const shown = markerData !== null && videos.length > 0;
  const painted = usePaintedOnce(shown);

  // Kept across edits that move no video and leave a camera's clips as they
  // were: the axis, and the tracks of the cameras an edit did not touch, are
  // not drawn again.
  const placed = useRef<readonly Placement[] | undefined>(undefined);
  const placements = useMemo(() => (placed.current = keptPlacements(videos, placed.current)), [videos]);
  const kept = useRef<ClipsByVideo | undefined>(undefined);
  const clipsOf = useMemo(
    () => (kept.current = clipsByVideo(videos, segments, kept.current, plan?.segmentsByVideo)),
    [videos, segments, plan],
  );
  const lastMs = useMemo(() => lastMarkMs(markerData), [markerData]);
  const geometry = useMemo(() => buildTimelineGeometry(placements, lastMs, pxPerSecond), [placements, lastMs, pxPerSecond]);
  const sortedDots = useMemo(() => sortDots(markerData), [markerData]);

  const drawnForW = useRef(viewportW);
  drawnForW.current = viewportW;

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    // The width is read where the engine has laid the page out anyway: the
    // observer reports first before the frame is painted. A read right after
    // the commit would lay out the whole page in the middle of it. When the
    // width is not the one the timeline was drawn for (the first time it is
    // shown, after a resize), it is drawn again before that frame is painted.
    const measure = () => {
      const w = el.clientWidth;
      if (w !== drawnForW.current) flushSync(() => setViewportW(w));
    };
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(measure) : null;
    if (observer) observer.observe(el);
    else measure();
    // Not passive: with Ctrl or Cmd held the wheel zooms and must not also scroll the page.
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey && !e.metaKey) return;
      e.preventDefault();
      const s = editor.getState();
      s.setPxPerSecond(wheelZoom(s.pxPerSecond, e.deltaY));
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      observer?.disconnect();
      el.removeEventListener("wheel", onWheel);
    };
  }, [shown, editor]);

  if (!shown) return <div className="timeline-empty">导入视频与打点文件后显示时间轴</div>;

  // The stretch beyond the viewport, and the clips' trim handles (seen only
  // under the pointer), are made once the timeline's first frame is on the screen.
  const win = painted ? steppedRenderWindow(scrollLeft, viewportW) : viewWindow(scrollLeft, viewportW);
  const zoom = (factor: number) => editor.getState().setPxPerSecond(editor.getState().pxPerSecond * factor);

  return (
    <div className="timeline" data-testid="timeline">
      <div className="timeline-header">
        <span className="section-title">{`时间轴 · ${videos.length} 轨`}</span>
        <span className="timeline-zoom">
          <button type="button" className="timeline-zoom-button" title="缩小（Ctrl+滚轮）" onClick={() => zoom(1 / ZOOM_BUTTON_FACTOR)}>
            −
          </button>
          <button type="button" className="timeline-zoom-button" title="放大（Ctrl+滚轮）" onClick={() => zoom(ZOOM_BUTTON_FACTOR)}>
            +
          </button>
        </span>
      </div>
      <div
        ref={scroller}
        className="timeline-scroller"
        data-testid="timeline-scroller"
        onScroll={(e) => setScrollLeft(e.currentTarget.scrollLeft)}
      >
        <div className="timeline-content" style={{ width: LABEL_WIDTH_PX + geometry.width }}>
          <TimelineRuler geometry={geometry} scrollLeft={scrollLeft} viewportW={viewportW} />
          <HighlightLane
            candidates={markerData.candidateHighlights}
            videos={placements}
            geometry={geometry}
            visibleFromPx={win.fromPx}
            visibleToPx={win.toPx}
          />
          {videos.map((v) => (
            <VideoTrack
              key={v.id}
              video={v}
              markerData={markerData}
              sortedDots={sortedDots}
              segments={clipsOf.get(v.id) ?? NO_CLIPS}
              geometry={geometry}
              visibleFromPx={win.fromPx}
              visibleToPx={win.toPx}
              isActive={v.id === activeId}
              handles={painted}
            />
          ))}
          <PlayheadLine geometry={geometry} videos={placements} />
        </div>
      </div>
    </div>
  );
}
