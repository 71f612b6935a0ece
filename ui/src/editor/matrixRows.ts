// The multi-angle matrix as data: one row per planned mark, one cell per
// camera, and which camera supplies each row.
import {
  dotIdText,
  dotOrder,
  endpointKey,
  formatClock,
  type ClipSegment,
  type DotRecord,
  type LoopRange,
  type MarkerData,
  type MultiAnglePlan,
  type OutputMode,
  type VideoSource,
} from "../model";
import { sameItems } from "./cameraClips";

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
  /** Per video, in list order: whether its action or device selection leaves the dot out. */
  excluded: readonly boolean[];
}

/** One camera's part of the matrix, by the dots' places in the mark file. */
interface CameraColumn {
  /** What it was made from. */
  clips: readonly ClipSegment[];
  selectedActions: ReadonlySet<string> | null;
  selectedEndpoints: ReadonlySet<string> | null;
  clipAt: ReadonlyArray<ClipSegment | undefined>;
  excluded: Uint8Array;
}

/**
 * What a matrix keeps from one re-plan to the next: each camera's column,
 * made again only when that camera's clips or selections changed, and each
 * row, handed out again while nothing it shows changed. An edit on one
 * camera then leaves the rows of every other moment as they were.
 */
export interface MatrixMemo {
  marks: MarkerData | null;
  columns: Map<string, CameraColumn>;
  /** The rows last handed out, by the dot's place in the mark file. */
  rows: Array<MatrixRow | undefined>;
}

export function createMatrixMemo(): MatrixMemo {
  return { marks: null, columns: new Map(), rows: [] };
}

const NO_CLIPS: readonly ClipSegment[] = [];

/** Whether the video's action or device selection leaves the dot out. */
export function excludes(video: Pick<VideoSource, "selectedActions" | "selectedEndpoints">, dot: DotRecord): boolean {
  const actions = video.selectedActions ?? null;
  const endpoints = video.selectedEndpoints ?? null;
  return (actions !== null && !actions.has(dot.action)) || (endpoints !== null && !endpoints.has(endpointKey(dot)));
}

/** Whether two clips show alike: same range, same dots, same action. */
function sameClip(a: ClipSegment, b: ClipSegment): boolean {
  return (
    a.sourceVideoId === b.sourceVideoId &&
    a.startMs === b.startMs &&
    a.endMs === b.endMs &&
    a.dotTimeMs === b.dotTimeMs &&
    a.actionType === b.actionType &&
    a.actionCount === b.actionCount &&
    a.forceReencode === b.forceReencode &&
    sameItems(a.sourceDotIds, b.sourceDotIds)
  );
}

function cameraColumn(video: VideoSource, clips: readonly ClipSegment[], dots: readonly DotRecord[], before: CameraColumn | undefined): CameraColumn {
  const selectedActions = video.selectedActions ?? null;
  const selectedEndpoints = video.selectedEndpoints ?? null;
  if (
    before &&
    before.selectedActions === selectedActions &&
    before.selectedEndpoints === selectedEndpoints &&
    sameItems(before.clips, clips)
  ) {
    return before;
  }
  // Each dot id's clip (a later clip holding it wins) at the place of the
  // first dot with that id, through the id index planning keeps with the marks.
  const { firstIndexOf, firstIndex } = dotOrder(dots);
  const byPlace = new Array<ClipSegment | undefined>(dots.length);
  for (const clip of clips) {
    for (const id of clip.sourceDotIds) {
      const place = firstIndexOf.get(id);
      if (place !== undefined) byPlace[place] = clip;
    }
  }
  // A camera planned again makes new clips throughout, most of them as before:
  // those keep the earlier object, so only the rows whose cell changed are new.
  const clipAt = new Array<ClipSegment | undefined>(dots.length);
  for (let i = 0; i < dots.length; i++) {
    const now = byPlace[firstIndex[i]];
    const was = before?.clipAt[i];
    clipAt[i] = now && was && sameClip(was, now) ? was : now;
  }
  const excluded = new Uint8Array(dots.length);
  if (selectedActions !== null || selectedEndpoints !== null) {
    dots.forEach((d, i) => {
      if (excludes(video, d)) excluded[i] = 1;
    });
  }
  return { clips, selectedActions, selectedEndpoints, clipAt, excluded };
}

function sameRow(
  row: MatrixRow,
  dot: DotRecord,
  overrideKey: string,
  listedCamera: string | null,
  columns: readonly CameraColumn[],
  index: number,
): boolean {
  if (row.dot !== dot || row.overrideKey !== overrideKey || row.listedCamera !== listedCamera) return false;
  if (row.clips.length !== columns.length) return false;
  for (let j = 0; j < columns.length; j++) {
    if (row.clips[j] !== columns[j].clipAt[index] || row.excluded[j] !== (columns[j].excluded[index] === 1)) return false;
  }
  return true;
}

/** The matrix's rows, made when asked for: a table shows a few dozen of thousands. */
export interface MatrixRowList {
  length: number;
  /** The k-th row in mark time order. */
  at(k: number): MatrixRow;
}

/**
 * Every mark some video plans a clip for, in mark time order (ties in file
 * order). With the `memo` of the last call, only the cameras whose clips or
 * selections changed are looked at again, and a row asked for again is the
 * same object as before while nothing it shows changed.
 */
export function matrixRowList(
  videos: readonly VideoSource[],
  marks: MarkerData,
  plan: MultiAnglePlan,
  outputMode: OutputMode,
  memo: MatrixMemo = createMatrixMemo(),
): MatrixRowList {
  if (memo.marks !== marks) {
    memo.marks = marks;
    memo.columns = new Map();
    memo.rows = [];
  }
  const dots = marks.dotRecords;
  const columns = videos.map((v) => cameraColumn(v, plan.segmentsByVideo.get(v.id) ?? NO_CLIPS, dots, memo.columns.get(v.id)));
  memo.columns = new Map(videos.map((v, j) => [v.id, columns[j]]));

  const { byTime, firstIndexOf, firstIndex } = dotOrder(dots);
  // Per place of a dot id (its first dot's), the interleaved entry that holds it:
  // only the rows shown read their camera and key off it.
  const entryAt = new Array<ClipSegment | undefined>(outputMode === "multi_angle_merged" ? dots.length : 0);
  if (outputMode === "multi_angle_merged") {
    // A later entry wins: a dot held by several entries takes the last one's camera and key.
    for (const entry of plan.segments) {
      for (const id of entry.sourceDotIds) {
        const place = firstIndexOf.get(id);
        if (place !== undefined) entryAt[place] = entry;
      }
    }
  }
  const places = new Int32Array(byTime.length);
  let length = 0;
  for (const place of byTime) {
    for (const c of columns) {
      if (c.clipAt[place] !== undefined) {
        places[length++] = place;
        break;
      }
    }
  }
  return {
    length,
    at(k) {
      const index = places[k];
      const dot = dots[index];
      const entry = entryAt.length > 0 ? entryAt[firstIndex[index]] : undefined;
      const overrideKey = dotIdText(entry ? entry.sourceDotIds[0] : dot.id);
      const listedCamera = entry ? entry.sourceVideoId : null;
      const before = memo.rows[index];
      if (before && sameRow(before, dot, overrideKey, listedCamera, columns, index)) return before;
      const row: MatrixRow = {
        dot,
        index,
        overrideKey,
        listedCamera,
        clips: columns.map((c) => c.clipAt[index]),
        excluded: columns.map((c) => c.excluded[index] === 1),
      };
      memo.rows[index] = row;
      return row;
    },
  };
}

/** Every row of `matrixRowList` at once. */
export function matrixRows(
  videos: readonly VideoSource[],
  marks: MarkerData,
  plan: MultiAnglePlan,
  outputMode: OutputMode,
  memo?: MatrixMemo,
): MatrixRow[] {
  const list = matrixRowList(videos, marks, plan, outputMode, memo);
  return Array.from({ length: list.length }, (_, k) => list.at(k));
}

/**
 * The position of the camera that supplies the row: the user's choice, the
 * interleaved list's camera, the active video, then the first video that
 * holds the mark; -1 when none of them is in the list.
 */
export function rowCameraIndex(
  row: MatrixRow,
  videoIds: readonly string[],
  angleOverrides: ReadonlyMap<string, string>,
  activeVideoId: string | null,
): number {
  const indexOf = (id: string | null | undefined) => (id == null ? -1 : videoIds.indexOf(id));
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
  return cellOf(excludes(video, dot), clip, video.playbackSpeed);
}

/** A camera's cell from what the row knows: whether the camera leaves the dot out, its clip, its speed. */
export function cellOf(excluded: boolean, clip: ClipSegment | undefined, playbackSpeed: number): MatrixCell {
  if (excluded) return { kind: "excluded" };
  if (!clip) return { kind: "missing" };
  let text = `${formatClock(clip.startMs)}-${formatClock(clip.endMs)}`;
  if (playbackSpeed !== 1) text += ` → ${((clip.endMs - clip.startMs) / playbackSpeed / 1000).toFixed(1)}s`;
  if (clip.sourceDotIds.length > 1) text += ` ×${clip.sourceDotIds.length}`;
  return { kind: "clip", clip, text };
}
