// Export of a project with several cameras: one interleaved compilation, or
// every camera's own clips and compilation. Every clip is re-encoded to the
// plan's common target so that clips of different cameras join.
import { invoke } from "../../bridge/native";
import { failureText, fileNameWithAction, type ClipSegment, type MultiAnglePlan, type OutputMode, type PlanWarning, type VideoSource } from "../../model";
import { angleLetter } from "./angles";
import { cutClip } from "./cutClip";
import { fileStem, fourDigits, isSpeedChanged, shortRandomId, siblingFolderOf, speedText } from "./exportPaths";
import { ALL_CLIPS_FAILED_TEXT, type ProgressReport } from "./singleVideoPipeline";

export interface MultiAngleResult {
  outputDir: string;
  /** Interleaved: the temporary parts (gone by now). Per camera: every file kept, in camera order. */
  clipPaths: string[];
  collectionPath: string | null;
  warnings: PlanWarning[];
  /** Clips that could not be cut and were left out (per camera only). */
  failedCount: number;
  /** The camera compilations that failed, one line each; null when none did. */
  mergeError: string | null;
}

/** Progress label of a camera's clip: "射门 · B.mp4（重编码）", with " · 0.5x" at another speed. */
export function angleClipLabel(action: string, camera: VideoSource): string {
  const speed = isSpeedChanged(camera.playbackSpeed) ? ` · ${speedText(camera.playbackSpeed)}x` : "";
  return `${action} · ${camera.fileName}（重编码）${speed}`;
}

function letters(plan: MultiAnglePlan): Map<string, string> {
  return new Map([...plan.sourceById.keys()].map((id, n) => [id, angleLetter(n)]));
}

export async function runMultiAngleInterleavedPipeline(
  plan: MultiAnglePlan,
  savePath: string,
  onProgress: ProgressReport,
): Promise<MultiAngleResult> {
  if (plan.segments.length === 0) throw "交错合集没有可剪辑的片段（filter 后 dot 交集为空）";
  const outputDir = siblingFolderOf(savePath);
  const temp = `${outputDir}/.tmp_clips_${shortRandomId()}`;
  const letterOf = letters(plan);
  await invoke("create_dir", { dirPath: temp });
  try {
    const total = plan.segments.length + 1;
    const parts: string[] = [];
    for (const [g, clip] of plan.segments.entries()) {
      const camera = plan.sourceById.get(clip.sourceVideoId);
      if (!camera) throw `segment 引用的视频已不存在: ${clip.sourceVideoId}`;
      onProgress({ current: g + 1, total, action: angleClipLabel(clip.actionType, camera) });
      const name = fileNameWithAction(`${fourDigits(g)}_${letterOf.get(camera.id)}_`, clip.actionType, ".mp4");
      parts.push(
        await cutClip(camera, clip.startMs, clip.endMs, `${temp}/${name}`, {
          target: plan.target,
          playbackSpeed: camera.playbackSpeed,
          reencode: true,
        }),
      );
    }
    onProgress({ current: total, total, action: "合并交错合集" });
    const collectionPath = await invoke<string>("ffmpeg_merge", { clipPaths: parts, outputPath: savePath });
    return { outputDir, clipPaths: parts, collectionPath, warnings: plan.warnings, failedCount: 0, mergeError: null };
  } finally {
    await invoke("delete_path", { path: temp, recursive: true }).catch(() => undefined);
  }
}

export async function runPerAnglePipeline(
  plan: MultiAnglePlan,
  mode: OutputMode,
  rootFolder: string,
  onProgress: ProgressReport,
): Promise<MultiAngleResult> {
  if (mode === "multi_angle_merged") throw "multi_angle_merged 应走 runMultiAngleInterleavedPipeline";
  await invoke("create_dir", { dirPath: rootFolder });
  const merging = mode !== "clips";
  const cameras = [...plan.sourceById.values()];
  const clipsOf = (camera: VideoSource): readonly ClipSegment[] => plan.segmentsByVideo.get(camera.id) ?? [];
  const total = cameras.reduce((n, c) => n + clipsOf(c).length, 0) + (merging ? cameras.length : 0);

  let counter = 0;
  let failedCount = 0;
  let attempted = 0;
  const kept: string[] = [];
  const mergeFailures: string[] = [];
  for (const [n, camera] of cameras.entries()) {
    const clips = clipsOf(camera);
    if (clips.length === 0) continue;
    const letter = angleLetter(n);
    const folder = `${rootFolder}/${letter}_${fileStem(camera.path)}`;
    await invoke("create_dir", { dirPath: folder });

    const made: string[] = [];
    for (const [k, clip] of clips.entries()) {
      counter += 1;
      attempted += 1;
      onProgress({ current: counter, total, action: angleClipLabel(clip.actionType, camera) });
      const outputPath = `${folder}/${fileNameWithAction(`${fourDigits(k)}_`, clip.actionType, ".mp4")}`;
      try {
        made.push(
          await cutClip(camera, clip.startMs, clip.endMs, outputPath, {
            target: plan.target,
            playbackSpeed: camera.playbackSpeed,
            reencode: true,
          }),
        );
      } catch (e) {
        failedCount += 1;
        console.error(`[${letter}] 片段 ${k + 1} 剪辑失败:`, e);
      }
    }

    if (!merging || made.length < 2) {
      kept.push(...made);
      continue;
    }
    counter += 1;
    onProgress({ current: counter, total, action: `合并 ${letter} 机位合集 · ${camera.fileName}` });
    try {
      const compilation = await invoke<string>("ffmpeg_merge", { clipPaths: made, outputPath: `${folder}/${letter}_合集.mp4` });
      if (mode === "merged") {
        for (const path of made) await invoke("delete_file", { filePath: path }).catch(() => undefined);
        kept.push(compilation);
      } else {
        kept.push(...made, compilation);
      }
    } catch (e) {
      console.error(`[${letter}] 合并失败，保留独立片段:`, e);
      mergeFailures.push(`[${letter}] ${failureText(e)}`);
      kept.push(...made);
    }
  }
  if (attempted > 0 && failedCount === attempted) throw ALL_CLIPS_FAILED_TEXT;
  return {
    outputDir: rootFolder,
    clipPaths: kept,
    collectionPath: null,
    warnings: plan.warnings,
    failedCount,
    mergeError: mergeFailures.length > 0 ? mergeFailures.join("\n") : null,
  };
}
