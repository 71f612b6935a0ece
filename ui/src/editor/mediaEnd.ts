// WebKit's GStreamer player, sought while paused to the very end of its
// media, reports the seek done ("seeked", "ended") but keeps the picture it
// had, and leaves every later seek of it unfinished ("seeking" for good)
// until it plays again. A seek aimed at the end or past it is therefore held
// a frame before it, where the last frame still shows and the player stays
// usable.

/** heldBeforeEnd(10_000, 10_000, 40) is 9_960, as is heldBeforeEnd(9_990, 10_000, 40); 5_000 stays 5_000. */
export function heldBeforeEnd(ms: number, endMs: number, frameMs: number): number {
  // Before its metadata an element knows no end (NaN).
  if (!Number.isFinite(endMs)) return ms;
  return Math.min(ms, Math.max(0, endMs - frameMs));
}
