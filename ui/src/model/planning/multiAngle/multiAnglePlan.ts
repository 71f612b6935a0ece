// The plan of a multi-camera project: every video's own clips, and one list
// that interleaves the cameras at every moment they all use.
import type { DotId, DotRecord } from "../../records/marks";
import type { ClipSegment, MultiAnglePlan, PlanWarning } from "../../records/plan";
import type { VideoSource } from "../../records/video";
import { isDotInVideo } from "../dotFilters";
import { plannedClips, type PlannedClips } from "./clipMemo";
import { commonDotsOfViews } from "./commonDots";
import { dotOrder } from "./dotOrder";
import { dotsOf, type MarkSource } from "./markSource";
import { buildNormalizeTarget, specMismatchReasons } from "./normalizeTarget";
import { viewVideos, type VideoView } from "./videoView";

function sameDots(a: readonly DotRecord[], b: readonly DotRecord[]): boolean {
  return a === b || (a.length === b.length && a.every((d, i) => d === b[i]));
}

/** A video's own planning: the dots it used and the clips made of them. */
interface OwnPlan {
  used: readonly DotRecord[];
  planned: PlannedClips;
}

/** Per dot place, the index of the clip that holds the dot, or -1. */
function clipPlaces(clips: readonly ClipSegment[], places: number, firstIndexOf: ReadonlyMap<DotId, number>): Int32Array {
  const clipAt = new Int32Array(places).fill(-1);
  for (let k = 0; k < clips.length; k++) {
    for (const id of clips[k].sourceDotIds) {
      const p = firstIndexOf.get(id)!;
      if (clipAt[p] < 0) clipAt[p] = k;
    }
  }
  return clipAt;
}

/**
 * For each common dot in time order, each video's clip of it in project
 * order, every clip once. A video whose own clips were planned from exactly
 * the common dots reuses them (planning is deterministic).
 */
function interleave(
  videos: readonly VideoSource[],
  ownPlans: ReadonlyMap<string, OwnPlan>,
  allDots: readonly DotRecord[],
  common: ReadonlySet<DotId> | null,
): ClipSegment[] {
  const commonDots = common === null ? allDots : allDots.filter((d) => common.has(d.id));
  // A dot's place is the index of the first dot with its id among all dots:
  // the dots of one id are common or not together, and the clips hold common dots only.
  const { firstIndexOf, firstIndex, byTime } = dotOrder(allDots);
  const perVideo = videos.map((video) => {
    const mine = ownPlans.get(video.id);
    const planned = mine && sameDots(mine.used, commonDots) ? mine.planned : plannedClips(allDots, video, commonDots);
    const clips = planned.clips;
    const clipAt = (planned.clipAt ??= clipPlaces(clips, allDots.length, firstIndexOf));
    return { video, clips, clipAt, listed: new Uint8Array(clips.length) };
  });

  const segments: ClipSegment[] = [];
  for (let i = 0; i < byTime.length; i++) {
    const dot = allDots[byTime[i]];
    if (common !== null && !common.has(dot.id)) continue;
    const p = firstIndex[byTime[i]];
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
  const views = viewVideos(videos, marks);
  return planMultiAngle(views, dotsOf(marks), commonDotsOfViews(views));
}

/** The dots of a view that fall on its video, and a warning for each that does not. */
function dotsInVideo({ video, dots }: VideoView, warnings: PlanWarning[]): readonly DotRecord[] {
  let first = 0;
  while (first < dots.length && isDotInVideo(dots[first], video)) first++;
  // Every dot inside: the list itself serves, so a common list stays recognisable.
  if (first === dots.length) return dots;
  const used = dots.slice(0, first);
  for (let i = first; i < dots.length; i++) {
    const dot = dots[i];
    if (isDotInVideo(dot, video)) used.push(dot);
    else warnings.push({ kind: "dot_out_of_range", videoId: video.id, dotId: dot.id });
  }
  return used;
}

/**
 * The multi-angle plan of videos already viewed once in this re-plan, with
 * the common dot ids already known (null: every dot).
 */
export function planMultiAngle(
  views: readonly VideoView[],
  allDots: readonly DotRecord[],
  common: ReadonlySet<DotId> | null,
): MultiAnglePlan {
  const videos = views.map((v) => v.video);
  const target = buildNormalizeTarget(videos);
  const sourceById = new Map(videos.map((v) => [v.id, v] as const));
  const segmentsByVideo = new Map<string, ClipSegment[]>();
  const warnings: PlanWarning[] = [];
  const ownPlans = new Map<string, OwnPlan>();

  for (const view of views) {
    const { video } = view;
    if (!view.overlaps) {
      segmentsByVideo.set(video.id, []);
      continue;
    }
    const used = dotsInVideo(view, warnings);
    const planned = plannedClips(allDots, video, used);
    const clips = planned.clips;
    // The list is handed out; the kept one must not change with it.
    segmentsByVideo.set(video.id, clips.slice());
    ownPlans.set(video.id, { used, planned });
    const reasons = specMismatchReasons(video, target);
    if (reasons.length > 0) warnings.push({ kind: "spec_mismatch", videoId: video.id, reasons });
    if (target.ensureAudio && !video.hasAudio) warnings.push({ kind: "silent_audio_padding", videoId: video.id });
    for (const clip of clips) {
      if (!(clip.endMs > clip.startMs)) {
        warnings.push({ kind: "zero_length_segment", videoId: video.id, dotId: clip.sourceDotIds[0] });
      }
    }
  }

  const empty = common !== null && common.size === 0;
  const segments = empty || allDots.length === 0 ? [] : interleave(videos, ownPlans, allDots, common);
  return { target, sourceById, segments, segmentsByVideo, warnings };
}
