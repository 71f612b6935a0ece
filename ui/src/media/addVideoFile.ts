// Every single video file enters the project here: probed, tested against the
// loaded marks, appended. Failures go to the error banner; nothing rejects.
import { invoke } from "../bridge/native";
import {
  analyzeTimeOffset,
  baseName,
  failureText,
  newVideoId,
  type EditorStore,
  type ExportJobStore,
  type ProjectStore,
  type VideoMetadata,
  type VideoSource,
} from "../model";

export interface VideoLoadStores {
  project: ProjectStore;
  editor: EditorStore;
  exportJob: ExportJobStore;
}

export interface AddVideoOptions {
  /** Replaces the probe's capture time (milliseconds since the epoch). */
  creationTimeMsOverride?: number;
}

/** A new single-file video from its probe; only the known metadata keys are taken over. */
export function videoFromProbe(
  path: string,
  meta: VideoMetadata,
  defaults: { preSeconds: number; postSeconds: number },
  creationTimeMs: number | null,
): VideoSource {
  return {
    id: newVideoId(),
    path,
    fileName: baseName(path),
    durationMs: meta.durationMs,
    width: meta.width,
    height: meta.height,
    rFpsNum: meta.rFpsNum,
    rFpsDen: meta.rFpsDen,
    avgFpsNum: meta.avgFpsNum,
    avgFpsDen: meta.avgFpsDen,
    vCodec: meta.vCodec,
    vProfile: meta.vProfile,
    pixFmt: meta.pixFmt,
    sar: meta.sar,
    rotation: meta.rotation,
    hasAudio: meta.hasAudio,
    aCodec: meta.aCodec,
    aSampleRate: meta.aSampleRate,
    aChannels: meta.aChannels,
    aChannelLayout: meta.aChannelLayout,
    creationTimeMs,
    preSeconds: defaults.preSeconds,
    postSeconds: defaults.postSeconds,
    playbackSpeed: 1,
    selectedActions: null,
    selectedEndpoints: null,
    timeOffsetMs: 0,
    timeOffsetMode: "auto",
  };
}

/** Probes `path` and appends it to the project; never rejects. */
export async function addVideoFile(
  path: string,
  options: AddVideoOptions = {},
  stores: VideoLoadStores,
): Promise<void> {
  // Marks loaded while the probe runs do not decide the refusal; the re-plan still aligns the video.
  const { defaultPreSeconds, defaultPostSeconds, markerData } = stores.project.getState();
  try {
    const meta = await invoke<VideoMetadata>("ffmpeg_probe", { videoPath: path });
    const creationTimeMs =
      options.creationTimeMsOverride !== undefined ? options.creationTimeMsOverride : (meta.creationTimeMs ?? null);
    const video = videoFromProbe(path, meta, { preSeconds: defaultPreSeconds, postSeconds: defaultPostSeconds }, creationTimeMs);
    if (markerData) {
      const analysis = analyzeTimeOffset(video, markerData);
      if (analysis.status === "no_overlap") {
        stores.exportJob.getState().setError({
          code: "VIDEO_MARKER_NO_OVERLAP",
          message: "该视频与当前打点文件没有时间交集，请更换视频或打点文件。",
        });
        return;
      }
      if (analysis.status === "matched" && analysis.timeOffsetMs !== undefined) video.timeOffsetMs = analysis.timeOffsetMs;
    }
    stores.project.getState().addVideo(video);
    const editor = stores.editor.getState();
    if (editor.activeVideoId === null) editor.setActiveVideo(video.id);
  } catch (failure) {
    stores.exportJob.getState().setError({ code: "VIDEO_LOAD_FAILED", message: `视频加载失败: ${failureText(failure)}` });
  }
}
