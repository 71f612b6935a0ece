// A video's trims fit the clips of its lead-in, lead-out and offset. Every
// accepted keystroke in those fields re-plans, so retyping "10" over "10"
// passes through "1": the trims are set aside at the first change and come
// back when the three values return to those they were made at.
import type { SegmentOverride } from "../records/view";
import type { VideoSource } from "../records/video";

/** The settings a video's trims were made at. */
export type TrimBasis = Pick<VideoSource, "preSeconds" | "postSeconds" | "timeOffsetMs">;

export function sameTrimBasis(a: TrimBasis, b: TrimBasis): boolean {
  return a.preSeconds === b.preSeconds && a.postSeconds === b.postSeconds && a.timeOffsetMs === b.timeOffsetMs;
}

export interface TrimShelf {
  /** Keeps a video's trims with the settings they were made at, in place of what was kept for it. */
  put(videoId: string, basis: TrimBasis, trims: ReadonlyMap<string, SegmentOverride>): void;
  /** The trims kept for the video when basis is the one they were made at; they leave the shelf. */
  take(videoId: string, basis: TrimBasis): ReadonlyMap<string, SegmentOverride> | null;
  forget(videoId: string): void;
  clear(): void;
}

export function createTrimShelf(): TrimShelf {
  const kept = new Map<string, { basis: TrimBasis; trims: ReadonlyMap<string, SegmentOverride> }>();
  return {
    put: (videoId, basis, trims) => {
      const { preSeconds, postSeconds, timeOffsetMs } = basis;
      kept.set(videoId, { basis: { preSeconds, postSeconds, timeOffsetMs }, trims });
    },
    take: (videoId, basis) => {
      const entry = kept.get(videoId);
      if (!entry || !sameTrimBasis(entry.basis, basis)) return null;
      kept.delete(videoId);
      return entry.trims;
    },
    forget: (videoId) => {
      kept.delete(videoId);
    },
    clear: () => kept.clear(),
  };
}
