// The camera-folder import dialog's texts, built from the import's results.
import { failureText, type MarkerData } from "../model";
import type { CameraGroup } from "../media/venue/cameraGroups";
import type { CameraImportResult } from "../media/venue/importVenueCamera";
import { filterSegmentsByMarkerWindow } from "../media/venue/markerWindow";
import type { VenueManifest } from "../media/venue/venueManifest";

/** The capture start as the system's local date-and-time text. */
export function localDateTimeText(ms: number): string {
  return new Date(ms).toLocaleString();
}

/** The manifest's label for the camera, else its id. */
export function cameraName(group: CameraGroup, manifest: VenueManifest): string {
  return manifest.cameras.get(group.cameraId)?.label ?? group.cameraId;
}

/** cameraRowDetail: "3/12 段（已按打点时间窗预筛） · 起拍 2024/6/1 15:00:00" */
export function cameraRowDetail(group: CameraGroup, markerData: MarkerData | null): string {
  const remaining = filterSegmentsByMarkerWindow(group, markerData);
  const total = group.segments.length;
  const filtered = markerData !== null && remaining.length < total ? "（已按打点时间窗预筛）" : "";
  let start: string;
  if (group.segments.every((s) => s.startTimeMs !== null)) {
    start = remaining.length > 0 ? `起拍 ${localDateTimeText(remaining[0].startTimeMs!)}` : "";
  } else {
    start = "⚠ 文件名无时间戳，导入后需手动校准偏移";
  }
  return `${remaining.length}/${total} 段${filtered} · ${start}`;
}

export function importButtonText(tickedCount: number): string {
  return `导入 ${tickedCount} 个机位`;
}

export function importSuccessLine(result: CameraImportResult): string {
  const memory = result.offsetFromMemory ? "，已套用上次校准" : "";
  const assumed = result.lowConfidenceAnchor ? "，时间锚定为推测值，建议播放核对后手动微调" : "";
  return `${result.cameraId}（${result.segmentCount} 段${memory}${assumed}）`;
}

export function importFailureLine(cameraId: string, failure: unknown): string {
  return `${cameraId}: ${failureText(failure)}`;
}

export function importSummary(successLines: readonly string[], failureLines: readonly string[]): string {
  let text = `已导入 ${successLines.length} 个机位`;
  if (successLines.length > 0) text += `：${successLines.join("、")}`;
  if (failureLines.length > 0) text += `；失败 ${failureLines.length} 个：${failureLines.join("；")}`;
  return text;
}
