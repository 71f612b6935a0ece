// A keystroke re-plan changes one video; the others would plan the very same
// clips again, thousands of fresh objects each. Their last clips are kept with
// the marks they were made from and handed out again while the inputs match.
// Plans already share clip objects between their lists, so a clip is never
// changed after planning; the lists themselves are copied when handed out.
import type { DotRecord } from "../../records/marks";
import type { ClipSegment } from "../../records/plan";
import type { VideoSource } from "../../records/video";
import { planClips } from "../planClips";

export interface PlannedClips {
  clips: readonly ClipSegment[];
  /** Per dot of the marks (by its id's first index), the clip holding it or -1; made on first use. */
  clipAt?: Int32Array;
}

interface Entry extends PlannedClips {
  durationMs: number;
  preSeconds: number;
  postSeconds: number;
  offsetMs: number;
  dots: readonly DotRecord[];
}

/** Plans kept per video id: its own dots and the common dots may differ, so two. */
const KEPT = 2;
const memo = new WeakMap<readonly DotRecord[], Map<string, Entry[]>>();

function sameDots(a: readonly DotRecord[], b: readonly DotRecord[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** The clips of `dots` (drawn from `allDots`) on the video, planned now or kept from an earlier re-plan. */
export function plannedClips(allDots: readonly DotRecord[], video: VideoSource, dots: readonly DotRecord[]): PlannedClips {
  let byVideo = memo.get(allDots);
  if (!byVideo) memo.set(allDots, (byVideo = new Map()));
  let kept = byVideo.get(video.id);
  if (!kept) byVideo.set(video.id, (kept = []));
  for (const e of kept) {
    // Object.is: a -0 offset plans -0 times, which a plan of 0 would not repeat.
    if (
      Object.is(e.durationMs, video.durationMs) &&
      Object.is(e.preSeconds, video.preSeconds) &&
      Object.is(e.postSeconds, video.postSeconds) &&
      Object.is(e.offsetMs, video.timeOffsetMs) &&
      sameDots(e.dots, dots)
    ) {
      return e;
    }
  }
  const entry: Entry = {
    durationMs: video.durationMs,
    preSeconds: video.preSeconds,
    postSeconds: video.postSeconds,
    offsetMs: video.timeOffsetMs,
    dots,
    clips: planClips(dots, video.durationMs, video.preSeconds, video.postSeconds, video.id, video.timeOffsetMs),
  };
  kept.unshift(entry);
  if (kept.length > KEPT) kept.pop();
  return entry;
}
