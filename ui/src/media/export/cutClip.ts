// The one way a clip is cut: a plain file or a split recording, by stream copy
// or re-encoded. Every export pipeline goes through here.
import { invoke } from "../../bridge/native";
import { formatFfmpegTime, splitRangeOverSegments, type NormalizeTarget, type VideoSource } from "../../model";
import { shortRandomId, siblingFolderOf } from "./exportPaths";

export interface CutOptions {
  /** null keeps the source's format. */
  target: NormalizeTarget | null;
  playbackSpeed: number;
  reencode: boolean;
}

export const GAP_ONLY_TEXT = "片段区间落在分段空隙内，无可用画面";

function reencodeArgs(path: string, outputPath: string, startMs: number, lengthMs: number, options: CutOptions) {
  return {
    videoPath: path,
    outputPath,
    startTime: formatFfmpegTime(startMs),
    duration: formatFfmpegTime(lengthMs),
    // A single-video export keeps the source's format: the key stays out rather than null.
    ...(options.target ? { target: options.target } : {}),
    playbackSpeed: options.playbackSpeed,
    forceReencode: true,
  };
}

/** Cuts [startMs, endMs) of the video's time line into outputPath; resolves with the clip's path. */
export async function cutClip(
  video: Pick<VideoSource, "path" | "segments">,
  startMs: number,
  endMs: number,
  outputPath: string,
  options: CutOptions,
): Promise<string> {
  const pieces = splitRangeOverSegments(video, startMs, endMs);
  if (pieces.length === 0) throw GAP_ONLY_TEXT;
  if (pieces.length === 1) {
    const [piece] = pieces;
    if (options.reencode) {
      return invoke<string>("ffmpeg_clip_v2", reencodeArgs(piece.path, outputPath, piece.inSegStartMs, piece.inSegDurationMs, options));
    }
    return invoke<string>("ffmpeg_clip", {
      videoPath: piece.path,
      outputPath,
      startTime: formatFfmpegTime(piece.inSegStartMs),
      duration: formatFfmpegTime(piece.inSegDurationMs),
    });
  }

  const folder = `${siblingFolderOf(outputPath)}/.tmp_cross_${shortRandomId()}`;
  await invoke("create_dir", { dirPath: folder });
  try {
    const parts: string[] = [];
    for (const [n, piece] of pieces.entries()) {
      // Pieces from different files only join cleanly when all are re-encoded alike.
      const partPath = `${folder}/part_${String(n).padStart(2, "0")}.mp4`;
      parts.push(await invoke<string>("ffmpeg_clip_v2", reencodeArgs(piece.path, partPath, piece.inSegStartMs, piece.inSegDurationMs, options)));
    }
    return await invoke<string>("ffmpeg_merge", { clipPaths: parts, outputPath });
  } finally {
    await invoke("delete_path", { path: folder, recursive: true }).catch(() => undefined);
  }
}
