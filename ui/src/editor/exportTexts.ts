// What the export column says: the start button's label, the progress and the result.
import type { OutputMode } from "../model";

export function startButtonLabel(mode: OutputMode, videoCount: number, clipCount: number): string {
  if (videoCount < 2) {
    if (mode === "clips") return `生成 ${clipCount} 个片段`;
    if (mode === "merged") return `生成合集（${clipCount} 个片段）`;
    return `生成片段+合集（${clipCount} 个片段）`;
  }
  if (mode === "multi_angle_merged") return `生成多视角合集（${clipCount} 个片段）`;
  if (mode === "clips") return "生成各机位片段";
  if (mode === "merged") return "生成各机位合集";
  return "生成各机位片段+合集";
}

/** The label shown, enabled or not: what is missing first, else what will be made. */
export function startButtonText(ffmpegReady: boolean, mode: OutputMode, videoCount: number, clipCount: number): string {
  if (!ffmpegReady) return "请先安装 FFmpeg";
  if (clipCount === 0) return "请选择视频和打点文件";
  return startButtonLabel(mode, videoCount, clipCount);
}

export function progressPercent(current: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.round((current / total) * 100);
}

/** The result line's parts: what was made, and the failures (shown apart) when there are any. */
export function resultTexts(clipCount: number, mergedPath: string | null, failedCount: number): [string, string | null] {
  return [
    `成功生成 ${clipCount} 个片段${mergedPath ? " + 高光合集" : ""}`,
    failedCount > 0 ? `，${failedCount} 个失败` : null,
  ];
}
