// Between a video's own time line (ms, gaps of a split recording included)
// and the playable file's media time (seconds, pieces end to end).
import { fileToGappedTime, gappedToFileTime, type VideoSource } from "../model";

/** The element's position on the video's time line. */
export function positionOf(el: HTMLMediaElement, video: Pick<VideoSource, "segments">): number {
  return fileToGappedTime(video.segments, el.currentTime * 1000);
}

export function seekTo(el: HTMLMediaElement, video: Pick<VideoSource, "segments">, ms: number): void {
  el.currentTime = gappedToFileTime(video.segments, ms) / 1000;
}

export function hasMetadata(el: HTMLMediaElement | null | undefined): el is HTMLMediaElement {
  return !!el && el.readyState >= 1;
}

/** A fraction as a whole percent, halves up. */
export function percentOf(fraction: number): number {
  return Math.floor(fraction * 100 + 0.5);
}

/** Starts playback; a refusal by the web view calls refused. A play cut short by a pause or a new source is no refusal. */
export function startPlaying(el: HTMLMediaElement, refused: () => void): void {
  const started = el.play();
  started?.catch((e: unknown) => {
    if ((e as { name?: string } | null)?.name !== "AbortError") refused();
  });
}
