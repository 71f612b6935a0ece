// The page's model: records, stores, mark formats, alignment and planning.
// Free of React and the DOM so it runs anywhere (tests, benchmarks, workers).
export type * from "./records/marks";
export type * from "./records/video";
export type * from "./records/plan";
export type * from "./records/view";
export { clipKey, dotIdText, endpointKey, numberText } from "./records/keys";
export { newVideoId } from "./records/videoId";
export { playbackSpeedOptions } from "./records/playbackSpeeds";
export { formatUtcTime, parseTimeText } from "./time/isoTime";
export { formatClock, formatDurationText, formatFfmpegTime } from "./time/durationTexts";
export { fileToGappedTime, gappedToFileTime, splitRangeOverSegments } from "./time/splitRecording";
export { formatBytes } from "./files/sizeText";
export { baseName, fileExtension } from "./files/pathPieces";
export { clipFileName, fileNameWithAction, mergedFileName, sanitizeActionName } from "./files/outputNames";
export { failureText } from "./errors/failureText";
export { exportJobStore, createExportJobStore } from "./stores/exportJobStore";
export type { ExportJobState, ExportJobStore, JobStatus } from "./stores/exportJobStore";
export { viewStore, createViewStore } from "./stores/viewStore";
export type { ViewName, ViewState, ViewStore } from "./stores/viewStore";
export { editorStore, createEditorStore } from "./stores/editorStore";
export type { EditorState, EditorStore, PreviewMode } from "./stores/editorStore";
export { MarkerFormatError } from "./markers/markerFormatError";
export { decryptMarkerFile, loadMarkerFile } from "./markers/markerFile";
export { parseMarkerText } from "./markers/parseMarkerText";
export { parseTimelineV2 } from "./markers/timelineV2";
export { parseLegacyMarker } from "./markers/legacyMarker";
export { cloudSessionToMarkerData } from "./markers/cloudSession";
