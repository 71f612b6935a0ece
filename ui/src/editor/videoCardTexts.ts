// What a video card says about its video, and how its number fields read text.
import type { VideoSource } from "../model";

type RateFields = Pick<VideoSource, "avgFpsNum" | "avgFpsDen" | "rFpsNum" | "rFpsDen">;

/** The average rate, else the base rate; "25fps" for whole rates, else two decimals ("29.97fps"). */
export function fpsLabel(video: RateFields): string {
  const [num, den] = video.avgFpsNum !== 0 ? [video.avgFpsNum, video.avgFpsDen] : [video.rFpsNum, video.rFpsDen];
  if (den <= 0 || den === 1) return `${num}fps`;
  return `${(num / den).toFixed(2)}fps`;
}

export type FormatTone = "baseline" | "mismatch" | "plain";

export interface Badge {
  text: string;
  tooltip?: string;
}

export function formatBadge(
  video: Pick<VideoSource, "width" | "height" | "vCodec"> & RateFields,
  isBaseline: boolean,
  reasons: readonly string[],
): Badge & { tone: FormatTone } {
  const format = `${video.width}×${video.height}·${fpsLabel(video)}·${video.vCodec}`;
  if (isBaseline) return { text: `基准 · ${format}`, tooltip: "基准规格（合集统一目标）", tone: "baseline" };
  if (reasons.length > 0) return { text: `⚠ ${format}`, tooltip: `规格不一致：${reasons.join("; ")}`, tone: "mismatch" };
  return { text: format, tooltip: "与基准一致", tone: "plain" };
}

/** Seconds with one decimal, as the offset field and badge show them. */
export function offsetSecondsText(ms: number): string {
  return (ms / 1000).toFixed(1);
}

export function offsetBadge(video: Pick<VideoSource, "timeOffsetMs" | "timeOffsetMode">): Badge | null {
  const ms = video.timeOffsetMs;
  if (ms === 0) return null;
  return {
    text: `${ms > 0 ? "+" : ""}${offsetSecondsText(ms)}s`,
    tooltip: video.timeOffsetMode === "auto" ? "由 mp4 creation_time 自动算出的偏移" : "用户手动设置的偏移",
  };
}

/** The card's optional badges after duration and format, in their order. */
export function extraBadges(
  video: Pick<VideoSource, "rotation" | "playbackSpeed" | "timeOffsetMs" | "timeOffsetMode" | "creationTimeMs">,
): Array<Badge & { kind: "rotation" | "speed" | "offset" | "no-creation-time" }> {
  const badges: Array<Badge & { kind: "rotation" | "speed" | "offset" | "no-creation-time" }> = [];
  if (video.rotation !== 0) badges.push({ kind: "rotation", text: `rotation ${video.rotation}°` });
  if (video.playbackSpeed !== 1) badges.push({ kind: "speed", text: `${video.playbackSpeed}x` });
  const offset = offsetBadge(video);
  if (offset) badges.push({ kind: "offset", ...offset });
  if (video.creationTimeMs == null) {
    badges.push({
      kind: "no-creation-time",
      text: "无 creation_time",
      tooltip: "该视频缺 mp4 creation_time 字段，无法自动对齐；请手动调整偏移",
    });
  }
  return badges;
}

/**
 * What typed text means for a bounded number field: nothing yet (empty, or a
 * sign alone), a value to store, a number outside the bounds (kept on screen,
 * not stored) or no number at all.
 */
export type FieldReading =
  | { kind: "empty" }
  | { kind: "value"; value: number }
  | { kind: "out-of-range" }
  | { kind: "not-a-number" };

export function readBoundedNumber(text: string, min: number, max: number, allowSign = false): FieldReading {
  const t = text.trim();
  if (t === "" || (allowSign && (t === "-" || t === "+"))) return { kind: "empty" };
  const n = Number(t);
  if (!Number.isFinite(n)) return { kind: "not-a-number" };
  if (n < min || n > max) return { kind: "out-of-range" };
  return { kind: "value", value: n };
}

/** Lead-in and lead-out: whole seconds 0 to 60, fractions taken as typed. */
export function readLeadSeconds(text: string): FieldReading {
  return readBoundedNumber(text, 0, 60);
}

/** The offset in seconds, -60 to 60, stored as whole milliseconds. */
export function readOffsetMs(text: string): FieldReading {
  const r = readBoundedNumber(text, -60, 60, true);
  return r.kind === "value" ? { kind: "value", value: Math.round(r.value * 1000) } : r;
}

/** "已选 n/m": every available entry counts as selected while the selection is null. */
export function selectedCountText(selected: ReadonlySet<string> | null, available: number): string {
  return `已选 ${selected == null ? available : selected.size}/${available}`;
}
