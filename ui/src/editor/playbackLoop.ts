// The loop range set from the multi-angle matrix: a playing video that
// passes the end of its range starts again at the range's start.
import type { LoopRange } from "../model";

/** Where video `videoId`, playing at positionMs, starts again; null while it plays on. */
export function loopRestartMs(loop: LoopRange | null, videoId: string, positionMs: number): number | null {
  return loop && loop.videoId === videoId && positionMs > loop.endMs ? loop.startMs : null;
}
