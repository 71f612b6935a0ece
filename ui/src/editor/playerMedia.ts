// Between a video's own time line (ms, gaps of a split recording included)
// and the playable file's media time (seconds, pieces end to end).
import { fileToGappedTime, gappedToFileTime, type VideoSource } from "../model";
import { frameMs } from "./editorKeys";
import { heldBeforeEnd } from "./mediaEnd";

/** The element's position on the video's time line. */
export function positionOf(el: HTMLMediaElement, video: Pick<VideoSource, "segments">): number {
  return fileToGappedTime(video.segments, el.currentTime * 1000);
}

/** Seeks to video time ms; a time at or past the media's end is held a frame before it (see heldBeforeEnd). */
export function seekTo(el: HTMLMediaElement, video: Pick<VideoSource, "segments" | "avgFpsNum" | "avgFpsDen">, ms: number): void {
  el.currentTime = heldBeforeEnd(gappedToFileTime(video.segments, ms), el.duration * 1000, frameMs(video)) / 1000;
}

/** Where the element's media ends on the video's time line; null before its metadata. */
export function mediaEndOf(el: HTMLMediaElement, video: Pick<VideoSource, "segments">): number | null {
  return Number.isFinite(el.duration) ? fileToGappedTime(video.segments, el.duration * 1000) : null;
}

/** Sets what the element lets be heard, writing only what differs: each write is a "volumechange". */
export function applySound(el: HTMLMediaElement, sound: { muted: boolean; volume: number }): void {
  if (el.muted !== sound.muted) el.muted = sound.muted;
  if (el.volume !== sound.volume) el.volume = sound.volume;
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
