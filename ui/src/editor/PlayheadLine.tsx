import { useLayoutEffect, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { playheadBus } from "../media/playheadBus";
import { LABEL_WIDTH_PX, type Placement, type TimelineGeometry } from "./timelineGeometry";

/** Where the line stands for a video's time, or null for a video the project does not hold. */
export function playheadX(geometry: TimelineGeometry, videos: readonly Placement[], videoId: string, ms: number): number | null {
  const video = videos.find((v) => v.id === videoId);
  return video ? LABEL_WIDTH_PX + geometry.msToPx(geometry.videoToRecording(video, ms)) : null;
}

/** The red line of the playing position; playback moves it directly, without rendering the timeline. */
export function PlayheadLine({ geometry, videos }: { geometry: TimelineGeometry; videos: readonly Placement[] }) {
  const { editor } = useStores();
  const activeId = useStore(editor, (s) => s.activeVideoId);
  const playheadMs = useStore(editor, (s) => s.playheadMs);
  const line = useRef<HTMLDivElement | null>(null);

  useLayoutEffect(() => {
    const place = (id: string, ms: number) => {
      const x = playheadX(geometry, videos, id, ms);
      if (x !== null && line.current) line.current.style.transform = `translateX(${x}px)`;
    };
    if (activeId) place(activeId, playheadMs);
    return playheadBus.subscribe(place);
  }, [geometry, videos, activeId, playheadMs]);

  if (!activeId) return null;
  return <div ref={line} className="timeline-playhead" data-testid="timeline-playhead" />;
}
