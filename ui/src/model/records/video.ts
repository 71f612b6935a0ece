// Records of the project's videos.

/** ffprobe summary of one video as the native side answers it. */
export interface VideoMetadata {
  durationMs: number;
  width: number;
  height: number;
  rFpsNum: number;
  rFpsDen: number;
  avgFpsNum: number;
  avgFpsDen: number;
  vCodec: string;
  vProfile: string;
  pixFmt: string;
  sar: string;
  rotation: number;
  hasAudio: boolean;
  aCodec: string | null;
  aSampleRate: number | null;
  aChannels: number | null;
  aChannelLayout: string | null;
  creationTimeMs: number | null;
}

/** One file of a split recording. Gaps between files belong to the video's time line. */
export interface VideoSegment {
  path: string;
  startMs: number;
  durationMs: number;
}

export interface VideoProvenance {
  kind: "venue_package";
  cameraId: string;
  venueName?: string | null;
}

export type TimeOffsetMode = "auto" | "manual";

export interface VideoSource extends Omit<VideoMetadata, "creationTimeMs"> {
  id: string;
  path: string;
  fileName: string;
  /** Absolute capture time; whether it marks the start or the end is decided by alignment. */
  creationTimeMs?: number | null;
  preSeconds: number;
  postSeconds: number;
  playbackSpeed: number;
  /** null means every action. */
  selectedActions: ReadonlySet<string> | null;
  /** null means every device; members are endpoint keys. */
  selectedEndpoints: ReadonlySet<string> | null;
  /** A dot lies on this video's time line at recordingTimeMs + timeOffsetMs. */
  timeOffsetMs: number;
  timeOffsetMode: TimeOffsetMode;
  provenance?: VideoProvenance | null;
  segments?: readonly VideoSegment[] | null;
}

/** One piece of a time range inside one file. */
export interface SegmentPiece {
  path: string;
  inSegStartMs: number;
  inSegDurationMs: number;
}
