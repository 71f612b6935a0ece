// The one entry point of planning: the project store runs it on every change.
import type { MarkerData } from "../records/marks";
import type { ClipSegment, MultiAnglePlan, OutputMode, Readiness } from "../records/plan";
import type { VideoSource } from "../records/video";
import { alignVideo } from "../alignment/analyzeTimeOffset";
import { applyAutoOffsets } from "../alignment/applyAutoOffsets";
import { filterDotsForVideo, isDotInVideo } from "./dotFilters";
import { planClips } from "./planClips";
import { commonDotIds } from "./multiAngle/commonDots";
import { planMultiAngle } from "./multiAngle/multiAnglePlan";

export interface ProjectPlan {
  /** The videos with the offsets of "auto" videos brought up to date. */
  videos: VideoSource[];
  /** The output mode after the multi-angle fallback. */
  outputMode: OutputMode;
  segments: ClipSegment[];
  multiAnglePlan: MultiAnglePlan | null;
  readiness: Readiness;
}

export function planProject(videos: VideoSource[], marks: MarkerData | null, outputMode: OutputMode): ProjectPlan {
  const aligned = applyAutoOffsets(videos, marks);
  // One computation serves the mode fallback and the interleaving alike.
  const common = aligned.length >= 2 && marks ? commonDotIds(aligned, marks) : null;
  // "multi_angle_merged" needs two videos and, with marks loaded, dots they all use.
  let mode = outputMode;
  if (mode === "multi_angle_merged" && (aligned.length < 2 || (common !== null && common.size === 0))) mode = "merged";
  const nothing: ProjectPlan = { videos: aligned, outputMode: mode, segments: [], multiAnglePlan: null, readiness: "idle" };
  if (aligned.length === 0 || !marks || marks.dotRecords.length === 0) return nothing;

  if (aligned.length === 1) {
    const video = aligned[0];
    if (alignVideo(video, marks).status === "no_overlap") return nothing;
    const dots = filterDotsForVideo(marks.dotRecords, video).filter((d) => isDotInVideo(d, video));
    if (dots.length === 0) return nothing;
    const segments = planClips(dots, video.durationMs, video.preSeconds, video.postSeconds, video.id, video.timeOffsetMs);
    return { ...nothing, segments, readiness: "ready" };
  }

  const plan = planMultiAngle(aligned, marks, common ?? commonDotIds(aligned, marks));
  const segments = aligned.flatMap((v) => plan.segmentsByVideo.get(v.id) ?? []);
  return { ...nothing, segments, multiAnglePlan: plan, readiness: segments.length > 0 ? "ready" : "idle" };
}
