// The re-plan written plainly, as it stood before it was made to scale: every
// video aligned where it is needed, sets and maps built afresh. Tests hold the
// re-plan to exactly this result on generated projects. Clip planning itself
// (planClips) is shared, so a change there reaches both sides.
import type { DotId, DotRecord, MarkerData } from "../records/marks";
import type { ClipSegment, MultiAnglePlan, OutputMode, PlanWarning } from "../records/plan";
import type { VideoSource } from "../records/video";
import { alignVideo } from "../alignment/analyzeTimeOffset";
import { applyAutoOffsets } from "../alignment/applyAutoOffsets";
import { filterDotsForVideo, isDotInVideo } from "../planning/dotFilters";
import { planClips } from "../planning/planClips";
import { buildNormalizeTarget, specMismatchReasons } from "../planning/multiAngle/normalizeTarget";
import type { ProjectPlan } from "../planning/planProject";

function plainCommonDotIds(videos: readonly VideoSource[], marks: MarkerData): Set<DotId> {
  if (videos.length < 2) return new Set();
  let common: Set<DotId> | null = null;
  for (const video of videos) {
    if (alignVideo(video, marks).status === "no_overlap") return new Set();
    if (video.selectedActions == null && video.selectedEndpoints == null) continue;
    const next = new Set<DotId>();
    for (const dot of filterDotsForVideo(marks.dotRecords, video)) {
      if (common === null || common.has(dot.id)) next.add(dot.id);
    }
    if (next.size === 0) return next;
    common = next;
  }
  return common ?? new Set(marks.dotRecords.map((d) => d.id));
}

function planVideo(video: VideoSource, dots: readonly DotRecord[]): ClipSegment[] {
  return planClips(dots, video.durationMs, video.preSeconds, video.postSeconds, video.id, video.timeOffsetMs);
}

function plainMultiAngle(videos: readonly VideoSource[], marks: MarkerData, common: ReadonlySet<DotId>): MultiAnglePlan {
  const target = buildNormalizeTarget(videos);
  const sourceById = new Map(videos.map((v) => [v.id, v] as const));
  const segmentsByVideo = new Map<string, ClipSegment[]>();
  const warnings: PlanWarning[] = [];
  const own = new Map<string, { used: DotRecord[]; clips: ClipSegment[] }>();
  for (const video of videos) {
    if (alignVideo(video, marks).status === "no_overlap") {
      segmentsByVideo.set(video.id, []);
      continue;
    }
    const used: DotRecord[] = [];
    for (const dot of filterDotsForVideo(marks.dotRecords, video)) {
      if (isDotInVideo(dot, video)) used.push(dot);
      else warnings.push({ kind: "dot_out_of_range", videoId: video.id, dotId: dot.id });
    }
    const clips = planVideo(video, used);
    segmentsByVideo.set(video.id, clips);
    own.set(video.id, { used, clips });
    const reasons = specMismatchReasons(video, target);
    if (reasons.length > 0) warnings.push({ kind: "spec_mismatch", videoId: video.id, reasons });
    if (target.ensureAudio && !video.hasAudio) warnings.push({ kind: "silent_audio_padding", videoId: video.id });
    for (const clip of clips) {
      if (!(clip.endMs > clip.startMs)) warnings.push({ kind: "zero_length_segment", videoId: video.id, dotId: clip.sourceDotIds[0] });
    }
  }
  const segments: ClipSegment[] = [];
  if (common.size > 0) {
    const commonDots = marks.dotRecords.filter((d) => common.has(d.id));
    const placeOf = new Map<DotId, number>();
    commonDots.forEach((d, i) => {
      if (!placeOf.has(d.id)) placeOf.set(d.id, i);
    });
    const perVideo = videos.map((video) => {
      const mine = own.get(video.id);
      const same = mine !== undefined && mine.used.length === commonDots.length && mine.used.every((d, i) => d === commonDots[i]);
      const clips = same ? mine.clips : planVideo(video, commonDots);
      const clipAt = new Int32Array(commonDots.length).fill(-1);
      clips.forEach((clip, k) => {
        for (const id of clip.sourceDotIds) {
          const p = placeOf.get(id);
          if (p !== undefined && clipAt[p] < 0) clipAt[p] = k;
        }
      });
      return { video, clips, clipAt, listed: new Uint8Array(clips.length) };
    });
    for (const dot of commonDots.slice().sort((a, b) => a.recordingTimeMs - b.recordingTimeMs)) {
      const p = placeOf.get(dot.id)!;
      for (const { video, clips, clipAt, listed } of perVideo) {
        if (!isDotInVideo(dot, video)) continue;
        const k = clipAt[p];
        if (k < 0 || listed[k] || !(clips[k].endMs > clips[k].startMs)) continue;
        listed[k] = 1;
        segments.push(clips[k]);
      }
    }
  }
  return { target, sourceById, segments, segmentsByVideo, warnings };
}

export function plainPlanProject(videos: VideoSource[], marks: MarkerData | null, outputMode: OutputMode): ProjectPlan {
  const aligned = applyAutoOffsets(videos, marks);
  const common = aligned.length >= 2 && marks ? plainCommonDotIds(aligned, marks) : null;
  let mode = outputMode;
  if (mode === "multi_angle_merged" && (aligned.length < 2 || (common !== null && common.size === 0))) mode = "merged";
  const nothing: ProjectPlan = { videos: aligned, outputMode: mode, segments: [], multiAnglePlan: null, readiness: "idle" };
  if (aligned.length === 0 || !marks || marks.dotRecords.length === 0) return nothing;
  if (aligned.length === 1) {
    const video = aligned[0];
    if (alignVideo(video, marks).status === "no_overlap") return nothing;
    const dots = filterDotsForVideo(marks.dotRecords, video).filter((d) => isDotInVideo(d, video));
    if (dots.length === 0) return nothing;
    return { ...nothing, segments: planVideo(video, dots), readiness: "ready" };
  }
  const plan = plainMultiAngle(aligned, marks, common ?? plainCommonDotIds(aligned, marks));
  const segments = aligned.flatMap((v) => plan.segmentsByVideo.get(v.id) ?? []);
  return { ...nothing, segments, multiAnglePlan: plan, readiness: segments.length > 0 ? "ready" : "idle" };
}
