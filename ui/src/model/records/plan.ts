// Records of the clip plan.
import type { DotId } from "./marks";
import type { VideoSource } from "./video";

export interface ClipSegment {
  sourceVideoId: string;
  /** At least one id, in the order the dots were merged in. */
  sourceDotIds: DotId[];
  actionType: string;
  startMs: number;
  endMs: number;
  /** The first dot's position on the video, not clamped. */
  dotTimeMs: number;
  actionCount: number;
  /** Set on a clip a user trim was applied to. */
  forceReencode?: boolean;
}

/** The common output format of a multi-camera export. */
export interface NormalizeTarget {
  width: number;
  height: number;
  fpsNum: number;
  fpsDen: number;
  ensureAudio: boolean;
}

export type PlanWarning =
  | { kind: "spec_mismatch"; videoId: string; reasons: string[] }
  | { kind: "silent_audio_padding"; videoId: string }
  | { kind: "dot_out_of_range"; videoId: string; dotId: DotId }
  | { kind: "zero_length_segment"; videoId: string; dotId: DotId };

export interface MultiAnglePlan {
  target: NormalizeTarget;
  sourceById: ReadonlyMap<string, VideoSource>;
  /** The interleaved list of the multi-angle compilation. */
  segments: ClipSegment[];
  /** Every video has an entry, possibly empty. */
  segmentsByVideo: ReadonlyMap<string, ClipSegment[]>;
  warnings: PlanWarning[];
}

export type OutputMode = "clips" | "merged" | "both" | "multi_angle_merged";

export type Readiness = "ready" | "idle";
