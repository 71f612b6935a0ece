// The common format every clip of a multi-camera export is re-encoded to,
// and how a video differs from it.
import type { NormalizeTarget } from "../../records/plan";
import type { VideoSource } from "../../records/video";

type RateFields = Pick<VideoSource, "avgFpsNum" | "avgFpsDen" | "rFpsNum" | "rFpsDen">;

/** A video's frame rate as one fraction: the average rate, else the base rate; a denominator of 0 counts as 1. */
export function frameRateOf(video: RateFields): { num: number; den: number } {
  const [num, den] = video.avgFpsNum !== 0 ? [video.avgFpsNum, video.avgFpsDen] : [video.rFpsNum, video.rFpsDen];
  return { num, den: den === 0 ? 1 : den };
}

/** The first video's size and rate; sound for all when some videos have it and some do not. */
export function buildNormalizeTarget(videos: readonly VideoSource[]): NormalizeTarget {
  if (videos.length === 0) return { width: 0, height: 0, fpsNum: 0, fpsDen: 1, ensureAudio: false };
  const first = videos[0];
  const rate = frameRateOf(first);
  const withSound = videos.filter((v) => v.hasAudio).length;
  return {
    width: first.width,
    height: first.height,
    fpsNum: rate.num,
    fpsDen: rate.den,
    ensureAudio: withSound > 0 && withSound < videos.length,
  };
}

/**
 * A frame rate num / den with two decimals, rounded half away from zero on the
 * exact fraction (30000/1001 -> "29.97"); rates are whole non-negative numbers.
 */
function rateText(num: number, den: number): string {
  const n = BigInt(Math.max(0, Math.round(num)));
  const d = BigInt(Math.max(1, Math.round(den)));
  const hundredths = (n * 200n + d) / (2n * d);
  return `${hundredths / 100n}.${(hundredths % 100n).toString().padStart(2, "0")}`;
}

export function specMismatchReasons(video: VideoSource, target: NormalizeTarget): string[] {
  const reasons: string[] = [];
  if (video.width !== target.width || video.height !== target.height) {
    reasons.push(`分辨率 ${video.width}×${video.height} ≠ ${target.width}×${target.height}`);
  }
  const sar = video.sar ?? "";
  if (sar !== "1:1" && sar !== "") reasons.push(`SAR ${sar}`);
  if (video.rotation !== 0) reasons.push(`rotation ${video.rotation}`);
  const rate = frameRateOf(video);
  const targetDen = target.fpsDen === 0 ? 1 : target.fpsDen;
  if (Math.abs(rate.num / rate.den - target.fpsNum / targetDen) > 0.5) {
    reasons.push(`帧率 ${rateText(rate.num, rate.den)}fps ≠ ${rateText(target.fpsNum, targetDen)}fps`);
  }
  if (video.vCodec !== "h264" || video.pixFmt !== "yuv420p") {
    reasons.push(`编码 ${video.vCodec}/${video.pixFmt} ≠ h264/yuv420p`);
  }
  if (target.ensureAudio && !video.hasAudio) reasons.push("缺音轨");
  if (video.hasAudio) {
    if (video.aCodec !== "aac") reasons.push(`音频编码 ${video.aCodec ?? "?"}`);
    if (video.aSampleRate !== 48000) reasons.push(`采样率 ${video.aSampleRate ?? "?"}`);
    if (video.aChannels !== 2) reasons.push(`声道 ${video.aChannels ?? "?"}`);
  }
  return reasons;
}
