// Opening a cloud game session: its marks replace the project's, and the
// videos the phone already sent to this computer join the project.
import { cloudSessionToMarkerData, failureText, type ExportJobStore, type ProjectStore, type ViewStore } from "../model";
import { importSessionMedia } from "../media/sessionMedia";
import type { VideoLoadStores } from "../media/addVideoFile";
import type { RecordingsStore, RecordingSummary } from "./recordingsStore";
import { sessionTitle } from "./sessionTexts";

export interface OpenSessionStores extends VideoLoadStores {
  project: ProjectStore;
  exportJob: ExportJobStore;
  view: ViewStore;
  recordings: RecordingsStore;
}

/** Milliseconds of a date text, or undefined when it is no valid date. */
export function dateTextMs(text: string | null | undefined): number | undefined {
  if (text === null || text === undefined) return undefined;
  const ms = new Date(text).getTime();
  return Number.isNaN(ms) ? undefined : ms;
}

/** Resolves true once the editor shows the session; a failure goes to the banner. Never rejects. */
export async function openCloudSession(
  summary: RecordingSummary,
  stores: OpenSessionStores,
  importMedia: typeof importSessionMedia = importSessionMedia,
): Promise<boolean> {
  try {
    const detail = await stores.recordings.getState().fetchDetail(summary.id);
    const marks = cloudSessionToMarkerData(detail);
    stores.project.getState().setMarker(`cloud:${summary.fileUuid ?? summary.id}`, sessionTitle(summary), marks);
  } catch (failure) {
    stores.exportJob.getState().setError({ code: "CLOUD_MARKER_FAILED", message: `云端球局加载失败: ${failureText(failure)}` });
    return false;
  }
  if (summary.fileUuid) {
    const videoStartTimeUtcMs = dateTextMs(summary.videoStartTimeUtc);
    await importMedia(summary.fileUuid, videoStartTimeUtcMs === undefined ? {} : { videoStartTimeUtcMs }, stores).catch(
      () => 0,
    );
  }
  stores.view.getState().setView("editor");
  return true;
}
