// The one entry point of planning: the project store runs it on every change.
// Each video is aligned and filtered once per re-plan; the views made then
// are handed to every later step.
import type { MarkerData } from "../records/marks";
import type { ClipSegment, MultiAnglePlan, OutputMode, Readiness } from "../records/plan";
import type { VideoSource } from "../records/video";
import { alignVideos } from "../alignment/applyAutoOffsets";
import { isDotInVideo } from "./dotFilters";
import { plannedClips } from "./multiAngle/clipMemo";
import { commonDotsOfViews } from "./multiAngle/commonDots";
import { planMultiAngle } from "./multiAngle/multiAnglePlan";
import { viewVideo } from "./multiAngle/videoView";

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
  const { videos: aligned, overlaps } = alignVideos(videos, marks);
  const views = marks ? aligned.map((v, i) => viewVideo(v, marks.dotRecords, overlaps[i])) : [];
  // One computation serves the mode fallback and the interleaving alike.
  const common = aligned.length >= 2 && marks ? commonDotsOfViews(views) : undefined;
  // "multi_angle_merged" needs two videos and, with marks loaded, dots they all use.
  const noCommon = common !== undefined && (common === null ? marks!.dotRecords.length === 0 : common.size === 0);
  let mode = outputMode;
  if (mode === "multi_angle_merged" && (aligned.length < 2 || noCommon)) mode = "merged";
  const nothing: ProjectPlan = { videos: aligned, outputMode: mode, segments: [], multiAnglePlan: null, readiness: "idle" };
  if (aligned.length === 0 || !marks || marks.dotRecords.length === 0) return nothing;
  if (aligned.length === 1) {
    const [{ video, dots: passing }] = views;
    if (!overlaps[0]) return nothing;
    const dots = passing.filter((d) => isDotInVideo(d, video));
    if (dots.length === 0) return nothing;
    return { ...nothing, segments: plannedClips(marks.dotRecords, video, dots).clips.slice(), readiness: "ready" };
  }
  const plan = planMultiAngle(views, marks.dotRecords, common!);
  const segments: ClipSegment[] = [];
  for (const v of aligned) {
    const own = plan.segmentsByVideo.get(v.id);
    if (own) for (const clip of own) segments.push(clip);
  }
  return { ...nothing, segments, multiAnglePlan: plan, readiness: segments.length > 0 ? "ready" : "idle" };
}
