// Clip builders for the export tests.
import type { ClipSegment } from "../../model";

export function clip(videoId: string, dotIds: Array<string | number>, startMs: number, endMs: number, actionType = "射门"): ClipSegment {
  return { sourceVideoId: videoId, sourceDotIds: dotIds, actionType, startMs, endMs, dotTimeMs: startMs, actionCount: 1 };
}
