// Records of the page's job, error and playback state.

export type ErrorCode =
  | "VIDEO_LOAD_FAILED"
  | "VIDEO_MARKER_NO_OVERLAP"
  | "MARKER_PARSE_FAILED"
  | "MARKER_VIDEO_NO_OVERLAP"
  | "CLIP_FAILED"
  | "VENUE_EMPTY"
  | "VENUE_SCAN_FAILED"
  | "CLOUD_MARKER_FAILED"
  | "FFMPEG_NOT_FOUND";

export interface AppError {
  code: ErrorCode;
  message: string;
}

export interface JobProgress {
  /** 1-based step number. */
  current: number;
  total: number;
  action: string;
}

export type ProxyState =
  | { state: "generating"; progress: number }
  | { state: "ready"; path: string }
  | { state: "failed"; message: string };

export interface LoopRange {
  videoId: string;
  startMs: number;
  endMs: number;
}

export interface SegmentOverride {
  startMs: number;
  endMs: number;
}
