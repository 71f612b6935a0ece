// Export of a project with one video: its clip files, its compilation, or both.
import { invoke } from "../../bridge/native";
import {
  clipFileName,
  failureText,
  mergedFileName,
  splitRangeOverSegments,
  type ClipSegment,
  type JobProgress,
  type OutputMode,
  type VideoSource,
} from "../../model";
import { cutClip } from "./cutClip";
import { isSpeedChanged, speedText } from "./exportPaths";

export const ALL_CLIPS_FAILED_TEXT = "所有片段剪辑均失败，请检查视频文件和 FFmpeg 安装";

export interface SingleVideoResult {
  outputDir: string;
  /** The clips made, in plan order (in mode "merged" with a compilation these files are gone). */
  clipPaths: string[];
  mergedPath: string | null;
  /** Why the compilation that was due is missing; null when it was made or not due. */
  mergeError: string | null;
}

export type ProgressReport = (progress: JobProgress) => void;

/** Progress label of a clip: speed first, then the frame-exact mark, else the action alone. */
export function singleClipLabel(action: string, speed: number, reencode: boolean): string {
  if (isSpeedChanged(speed)) return `${action} · ${speedText(speed)}x（重编码）`;
  return reencode ? `${action}（帧精确）` : action;
}

export async function runSingleVideoPipeline(
  video: VideoSource,
  clips: readonly ClipSegment[],
  mode: OutputMode,
  onProgress: ProgressReport,
  speed = 1,
): Promise<SingleVideoResult> {
  const speedChanged = isSpeedChanged(speed);
  if (clips.length === 0) throw "没有可剪辑的片段";
  const merging = mode !== "clips";
  // A compilation joins by stream copy: one re-encoded clip forces all, or the joined streams would not match.
  const frameExactForAll =
    merging && clips.some((c) => c.forceReencode || splitRangeOverSegments(video, c.startMs, c.endMs).length > 1);

  const outputDir = await invoke<string>("create_output_dir", { videoPath: video.path });
  const total = clips.length + (merging && clips.length >= 2 ? 1 : 0);

  const made: string[] = [];
  for (const [i, clip] of clips.entries()) {
    const reencode = speedChanged || frameExactForAll || clip.forceReencode === true;
    onProgress({ current: i + 1, total, action: singleClipLabel(clip.actionType, speed, reencode) });
    const outputPath = `${outputDir}/${clipFileName(i, clip.actionType)}`;
    try {
      made.push(await cutClip(video, clip.startMs, clip.endMs, outputPath, { target: null, playbackSpeed: speed, reencode }));
    } catch (e) {
      console.error(`片段 ${i + 1} 剪辑失败:`, e);
    }
  }
  if (made.length === 0) throw ALL_CLIPS_FAILED_TEXT;

  let mergedPath: string | null = null;
  let mergeError: string | null = null;
  if (merging && made.length >= 2) {
    onProgress({ current: clips.length + 1, total: clips.length + 1, action: "合并高光合集" });
    try {
      mergedPath = await invoke<string>("ffmpeg_merge", { clipPaths: made, outputPath: `${outputDir}/${mergedFileName()}` });
    } catch (e) {
      console.error("合并失败:", e);
      mergeError = failureText(e);
    }
  }
  // Only a compilation the native side verified replaces the clips.
  if (mode === "merged" && mergedPath !== null) {
    for (const path of made) await invoke("delete_file", { filePath: path }).catch(() => undefined);
  }
  return { outputDir, clipPaths: made, mergedPath, mergeError };
}
