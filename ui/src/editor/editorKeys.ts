// The editor's window keys: playback, frame steps and jumps between highlight
// candidates. Steps and jumps start from the stored playhead, not from where
// playback has got to, so a key pressed during playback pauses and lands
// relative to the last seek, pause or switch.
import type { EditorStore, MarkerData, ProjectStore, VideoSource } from "../model";
import { heldBeforeEnd } from "./mediaEnd";

/** Used when a video reports no average frame rate. */
export const FALLBACK_FRAME_MS = 33.3;

/** Candidates this close to the playhead count as "here" and are jumped over. */
export const CANDIDATE_NEAR_MS = 50;

/** A text entry keeps every key to itself: INPUT or TEXTAREA of any type, or editable content. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== "string") return false;
  const el = target as HTMLElement;
  if (el.tagName === "INPUT" || el.tagName === "TEXTAREA") return true;
  if (el.isContentEditable) return true;
  const editable = el.closest?.("[contenteditable]");
  return editable != null && editable.getAttribute("contenteditable") !== "false";
}

/** frameMs of 25/1 is 40; of 30000/1001 is 33.36…; of 0/0 is 33.3 */
export function frameMs(video: Pick<VideoSource, "avgFpsNum" | "avgFpsDen">): number {
  return video.avgFpsNum > 0 ? (1000 * video.avgFpsDen) / video.avgFpsNum : FALLBACK_FRAME_MS;
}

/**
 * One frame before (-1) or after (+1) the playhead, held within 0 .. durationMs. At the end the picture shows
 * from a frame before it (see heldBeforeEnd), so a step back starts from there and shows the frame before.
 */
export function frameStepTarget(
  video: Pick<VideoSource, "avgFpsNum" | "avgFpsDen" | "durationMs">,
  playheadMs: number,
  direction: -1 | 1,
): number {
  const frame = frameMs(video);
  const from = direction < 0 ? heldBeforeEnd(playheadMs, video.durationMs, frame) : playheadMs;
  return Math.min(video.durationMs, Math.max(0, from + direction * frame));
}

/**
 * The video time of the next (+1) or previous (-1) highlight candidate more
 * than 50 ms from the playhead, or null when there is none or it lies outside
 * the video.
 */
export function candidateJumpTarget(
  marks: MarkerData | null,
  video: Pick<VideoSource, "timeOffsetMs" | "durationMs">,
  playheadMs: number,
  direction: -1 | 1,
): number | null {
  if (!marks) return null;
  const reference = playheadMs - video.timeOffsetMs;
  const times = marks.candidateHighlights
    .filter((c) => c.status !== "ignored")
    .map((c) => c.tRelMs)
    .sort((a, b) => a - b);
  const found =
    direction > 0
      ? times.find((t) => t > reference + CANDIDATE_NEAR_MS)
      : times.findLast((t) => t < reference - CANDIDATE_NEAR_MS);
  if (found === undefined) return null;
  const target = found + video.timeOffsetMs;
  return target < 0 || target > video.durationMs ? null : target;
}

export interface EditorKeyEvent {
  key: string;
  target: EventTarget | null;
  preventDefault(): void;
}

/** Handles one key press of the window while the editor shows. */
export function handleEditorKey(event: EditorKeyEvent, stores: { project: ProjectStore; editor: EditorStore }): void {
  if (isTypingTarget(event.target)) return;
  const editor = stores.editor.getState();
  const project = stores.project.getState();
  const video = project.videos.find((v) => v.id === editor.activeVideoId);
  switch (event.key) {
    case " ":
      event.preventDefault();
      if (video) editor.setPlaying(!editor.isPlaying);
      return;
    case "ArrowLeft":
    case "ArrowRight":
      if (!video) return;
      event.preventDefault();
      editor.setPlaying(false);
      editor.requestSeek(video.id, frameStepTarget(video, editor.playheadMs, event.key === "ArrowLeft" ? -1 : 1));
      return;
    case "ArrowUp":
    case "ArrowDown": {
      event.preventDefault();
      if (!video) return;
      const target = candidateJumpTarget(project.markerData, video, editor.playheadMs, event.key === "ArrowUp" ? -1 : 1);
      if (target !== null) editor.requestSeek(video.id, target);
      return;
    }
  }
}
