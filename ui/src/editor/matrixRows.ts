// The multi-angle matrix as data: one row per planned mark, one cell per
// camera, and which camera supplies each row.
import {
  dotIdText,
  endpointKey,
  formatClock,
  type ClipSegment,
  type DotId,
  type DotRecord,
  type LoopRange,
  type MarkerData,
  type MultiAnglePlan,
  type OutputMode,
  type VideoSource,
} from "../model";

export interface MatrixRow {
  dot: DotRecord;
  /** The dot's place in the mark file: a key that survives re-plans. */
  index: number;
  /** The key under which a camera choice for this moment is stored. */
  overrideKey: string;
  /** The camera the interleaved list takes the moment from, in the several-camera compilation. */
  listedCamera: string | null;
  /** Per video, in list order: its clip holding the dot. */
  clips: ReadonlyArray<ClipSegment | undefined>;
}

/** Every mark some video plans a clip for, in mark time order (ties in file order). */
export function matrixRows(
  videos: readonly VideoSource[],
  marks: MarkerData,
  plan: MultiAnglePlan,
  outputMode: OutputMode,
): MatrixRow[] {
  const clipMaps = videos.map((v) => {
    const byDot = new Map<DotId, ClipSegment>();
    for (const clip of plan.segmentsByVideo.get(v.id) ?? []) for (const id of clip.sourceDotIds) byDot.set(id, clip);
    return byDot;
  });
  const listed = new Map<DotId, string>();
  const keys = new Map<DotId, string>();
  if (outputMode === "multi_angle_merged") {
    // A later entry wins: a dot held by several entries takes the last one's camera and key.
    for (const entry of plan.segments) {
      const key = dotIdText(entry.sourceDotIds[0]);
      for (const id of entry.sourceDotIds) {
        listed.set(id, entry.sourceVideoId);
        keys.set(id, key);
      }
    }
  }
  const rows: MatrixRow[] = [];
  marks.dotRecords.forEach((dot, index) => {
    const clips = clipMaps.map((m) => m.get(dot.id));
    if (!clips.some((c) => c !== undefined)) return;
    rows.push({
      dot,
      index,
      overrideKey: keys.get(dot.id) ?? dotIdText(dot.id),
      listedCamera: listed.get(dot.id) ?? null,
      clips,
    });
  });
  return rows.sort((a, b) => a.dot.recordingTimeMs - b.dot.recordingTimeMs);
}

/**
 * The position of the camera that supplies the row: the user's choice, the
 * interleaved list's camera, the active video, then the first video that
 * holds the mark; -1 when none of them is in the list.
 */
export function rowCameraIndex(
  row: MatrixRow,
  videos: readonly VideoSource[],
  angleOverrides: ReadonlyMap<string, string>,
  activeVideoId: string | null,
): number {
  const indexOf = (id: string | null | undefined) => (id == null ? -1 : videos.findIndex((v) => v.id === id));
  const chosen = indexOf(angleOverrides.get(row.overrideKey));
  if (chosen >= 0) return chosen;
  const listed = indexOf(row.listedCamera);
  if (listed >= 0) return listed;
  const active = indexOf(activeVideoId);
  if (active >= 0 && row.clips[active]) return active;
  return row.clips.findIndex((c) => c !== undefined);
}

export function isLoopingRow(loop: LoopRange | null, videoId: string | undefined, clip: ClipSegment | undefined): boolean {
  return (
    loop !== null && clip !== undefined && loop.videoId === videoId && loop.startMs === clip.startMs && loop.endMs === clip.endMs
  );
}

export type MatrixCell =
  | { kind: "excluded" }
  | { kind: "missing" }
  | { kind: "clip"; clip: ClipSegment; text: string };

export function matrixCell(
  video: Pick<VideoSource, "selectedActions" | "selectedEndpoints" | "playbackSpeed">,
  dot: DotRecord,
  clip: ClipSegment | undefined,
): MatrixCell {
  const actions = video.selectedActions ?? null;
  const endpoints = video.selectedEndpoints ?? null;
  if ((actions !== null && !actions.has(dot.action)) || (endpoints !== null && !endpoints.has(endpointKey(dot)))) {
    return { kind: "excluded" };
  }
  if (!clip) return { kind: "missing" };
  let text = `${formatClock(clip.startMs)}-${formatClock(clip.endMs)}`;
  if (video.playbackSpeed !== 1) text += ` → ${((clip.endMs - clip.startMs) / video.playbackSpeed / 1000).toFixed(1)}s`;
  if (clip.sourceDotIds.length > 1) text += ` ×${clip.sourceDotIds.length}`;
  return { kind: "clip", clip, text };
}
