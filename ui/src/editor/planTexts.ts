// What the plan panels offer and say: output modes, the preview's summary and
// the several-camera warnings.
import { dotIdText, formatDurationText, hasCommonDots, type ClipSegment, type MarkerData, type OutputMode, type PlanWarning, type VideoSource } from "../model";

export interface OutputModeOption {
  value: OutputMode;
  label: string;
  tooltip: string;
}

export const OUTPUT_MODES: readonly OutputModeOption[] = [
  { value: "clips", label: "仅片段", tooltip: "输出独立剪辑片段" },
  { value: "merged", label: "仅合集", tooltip: "合并为一个视频" },
  { value: "both", label: "片段+合集", tooltip: "两者都输出" },
  { value: "multi_angle_merged", label: "多视角合集", tooltip: "按打点 A1B1A2B2 交错合并；仅采用各机位共有的动作" },
];

/**
 * The modes a plan can be exported in. The several-camera compilation needs
 * a mark that every video keeps after its own filters; whether the videos
 * cover that mark is left to the store's fallback.
 */
export function offeredModes(clipCount: number, videos: readonly VideoSource[], marks: MarkerData | null): OutputMode[] {
  if (clipCount === 0) return [];
  const modes: OutputMode[] = clipCount < 2 ? ["clips"] : ["clips", "merged", "both"];
  if (videos.length >= 2 && marks && hasCommonDots(videos, marks.dotRecords)) modes.push("multi_angle_merged");
  return modes;
}

/** The preview header's right side: marks, then what will be made. */
export function previewSummary(
  totalDots: number,
  outputMode: OutputMode,
  segmentCount: number,
  interleavedCount: number | null,
): string {
  let count: string;
  if (interleavedCount === null) count = `${segmentCount} 个片段`;
  else if (outputMode === "multi_angle_merged") count = `${interleavedCount} 个合集片段（交错）`;
  else count = `各机位共 ${segmentCount} 个片段`;
  return `${totalDots} 个打点 → ${count}`;
}

/** A clip's length, and its exported length when the video plays at another speed ("10秒", "→ 5.0s"). */
export function clipLengthTexts(clip: Pick<ClipSegment, "startMs" | "endMs">, speed: number): [string, string | null] {
  const length = clip.endMs - clip.startMs;
  return [formatDurationText(length), speed !== 1 ? `→ ${(length / 1000 / speed).toFixed(1)}s` : null];
}

export interface WarningSection {
  kind: PlanWarning["kind"];
  title: string;
  lines: string[];
}

const WARNING_TITLES: ReadonlyArray<[PlanWarning["kind"], string]> = [
  ["spec_mismatch", "规格不一致（将自动重编码）"],
  ["silent_audio_padding", "音轨缺失（将补静音轨）"],
  ["dot_out_of_range", "打点超出视频时长（合集中将跳过对应位置）"],
  ["zero_length_segment", "零长度片段（已跳过）"],
];

/** The warnings by kind, in a fixed order; marks out of range come as one line per video. */
export function warningSections(warnings: readonly PlanWarning[], videos: readonly VideoSource[]): WarningSection[] {
  const names = new Map(videos.map((v) => [v.id, v.fileName]));
  const nameOf = (id: string) => names.get(id) ?? id;
  const lines = new Map<PlanWarning["kind"], string[]>(WARNING_TITLES.map(([k]) => [k, []]));
  const outOfRange = new Map<string, string[]>();
  for (const w of warnings) {
    switch (w.kind) {
      case "spec_mismatch":
        lines.get(w.kind)!.push(`${nameOf(w.videoId)}: ${w.reasons.join("; ")}`);
        break;
      case "silent_audio_padding":
        lines.get(w.kind)!.push(nameOf(w.videoId));
        break;
      case "dot_out_of_range": {
        let ids = outOfRange.get(w.videoId);
        if (!ids) outOfRange.set(w.videoId, (ids = []));
        ids.push(dotIdText(w.dotId));
        break;
      }
      case "zero_length_segment":
        lines.get(w.kind)!.push(`${nameOf(w.videoId)} · dot ${dotIdText(w.dotId)}`);
        break;
    }
  }
  for (const [videoId, ids] of outOfRange) {
    const shown = ids.slice(0, 5).join(",") + (ids.length > 5 ? "…" : "");
    lines.get("dot_out_of_range")!.push(`${nameOf(videoId)}: ${ids.length} 个打点（id ${shown}）`);
  }
  return WARNING_TITLES.filter(([kind]) => lines.get(kind)!.length > 0).map(([kind, title]) => ({
    kind,
    title,
    lines: lines.get(kind)!,
  }));
}
