// The plan of a multi-camera project: every video's own clips, and one list
// that interleaves the cameras at every moment they all use.
import type { DotId, DotRecord } from "../../records/marks";
import type { ClipSegment, MultiAnglePlan, PlanWarning } from "../../records/plan";
import type { VideoSource } from "../../records/video";
import { alignVideo } from "../../alignment/analyzeTimeOffset";
import { filterDotsForVideo, isDotInVideo } from "../dotFilters";
import { planClips } from "../planClips";
import { commonDotIds } from "./commonDots";
import { dotsOf, markerDataOf, type MarkSource } from "./markSource";
import { buildNormalizeTarget, specMismatchReasons } from "./normalizeTarget";

function planVideo(video: VideoSource, dots: readonly DotRecord[]): ClipSegment[] {
  return planClips(dots, video.durationMs, video.preSeconds, video.postSeconds, video.id, video.timeOffsetMs);
}

function sameDots(a: readonly DotRecord[], b: readonly DotRecord[]): boolean {
  return a.length === b.length && a.every((d, i) => d === b[i]);
}

/** A video's own planning: the dots it used and the clips made of them. */
interface OwnPlan {
  used: DotRecord[];
  clips: ClipSegment[];
}

/**
 * For each common dot in time order, each video's clip of it in project
 * order, every clip once. A video whose own clips were planned from exactly
 * the common dots reuses them (planning is deterministic).
 */
function interleave(
  videos: readonly VideoSource[],
  ownPlans: ReadonlyMap<string, OwnPlan>,
  commonDots: readonly DotRecord[],
): ClipSegment[] {
  // Dot id -> its first place among the common dots; per video, that place -> the clip covering it.
  const placeOf = new Map<DotId, number>();
  commonDots.forEach((d, i) => {
    if (!placeOf.has(d.id)) placeOf.set(d.id, i);
  });
  const perVideo = videos.map((video) => {
    const mine = ownPlans.get(video.id);
    const clips = mine && sameDots(mine.used, commonDots) ? mine.clips : planVideo(video, commonDots);
    const clipAt = new Int32Array(commonDots.length).fill(-1);
    clips.forEach((clip, k) => {
      for (const id of clip.sourceDotIds) {
        const p = placeOf.get(id);
        if (p !== undefined && clipAt[p] < 0) clipAt[p] = k;
      }
    });
    return { video, clips, clipAt, listed: new Uint8Array(clips.length) };
  });

  const byTime = commonDots.slice().sort((a, b) => a.recordingTimeMs - b.recordingTimeMs);
  const segments: ClipSegment[] = [];
  for (const dot of byTime) {
    const p = placeOf.get(dot.id)!;
    for (const { video, clips, clipAt, listed } of perVideo) {
      if (!isDotInVideo(dot, video)) continue;
      const k = clipAt[p];
      if (k < 0 || listed[k]) continue;
      const clip = clips[k];
      if (!(clip.endMs > clip.startMs)) continue;
      listed[k] = 1;
      segments.push(clip);
    }
  }
  return segments;
}

export function buildMultiAnglePlan(videos: readonly VideoSource[], marks: MarkSource): MultiAnglePlan {
  return planMultiAngle(videos, marks, commonDotIds(videos, marks));
}

/** The multi-angle plan with the common dot ids already known (the re-plan computes them once). */
export function planMultiAngle(videos: readonly VideoSource[], marks: MarkSource, common: ReadonlySet<DotId>): MultiAnglePlan {
  const target = buildNormalizeTarget(videos);
  const sourceById = new Map(videos.map((v) => [v.id, v] as const));
  const allDots = dotsOf(marks);
  const data = markerDataOf(marks);
  const segmentsByVideo = new Map<string, ClipSegment[]>();
  const warnings: PlanWarning[] = [];
  const ownPlans = new Map<string, OwnPlan>();

  for (const video of videos) {
    if (data && alignVideo(video, data).status === "no_overlap") {
      segmentsByVideo.set(video.id, []);
      continue;
    }
    const used: DotRecord[] = [];
    for (const dot of filterDotsForVideo(allDots, video)) {
      if (isDotInVideo(dot, video)) used.push(dot);
      else warnings.push({ kind: "dot_out_of_range", videoId: video.id, dotId: dot.id });
    }
    const clips = planVideo(video, used);
    segmentsByVideo.set(video.id, clips);
    ownPlans.set(video.id, { used, clips });
    const reasons = specMismatchReasons(video, target);
    if (reasons.length > 0) warnings.push({ kind: "spec_mismatch", videoId: video.id, reasons });
    if (target.ensureAudio && !video.hasAudio) warnings.push({ kind: "silent_audio_padding", videoId: video.id });
    for (const clip of clips) {
      if (!(clip.endMs > clip.startMs)) {
        warnings.push({ kind: "zero_length_segment", videoId: video.id, dotId: clip.sourceDotIds[0] });
      }
    }
  }

  const segments = common.size > 0 ? interleave(videos, ownPlans, allDots.filter((d) => common.has(d.id))) : [];
  return { target, sourceById, segments, segmentsByVideo, warnings };
}
