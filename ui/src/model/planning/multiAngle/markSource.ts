import type { DotRecord, MarkerData } from "../../records/marks";

/**
 * What the multi-angle functions take as marks: a loaded MarkerData (videos
 * that do not overlap it are left out), or a bare list of dots (no overlap
 * test, as the output-mode selector asks).
 */
export type MarkSource = MarkerData | readonly DotRecord[];

export function dotsOf(marks: MarkSource): readonly DotRecord[] {
  return isDotList(marks) ? marks : marks.dotRecords;
}

/** The MarkerData to test overlap against, or null for a bare dot list. */
export function markerDataOf(marks: MarkSource): MarkerData | null {
  return isDotList(marks) ? null : marks;
}

function isDotList(marks: MarkSource): marks is readonly DotRecord[] {
  return Array.isArray(marks);
}
