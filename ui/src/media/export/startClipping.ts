// The export's entry point: whether it may start, which pipeline runs, and how
// its outcome reaches the job store. Never rejects: failures go to the banner.
import { invoke } from "../../bridge/native";
import {
  failureText,
  type EditorStore,
  type ExportJobState,
  type ExportJobStore,
  type MultiAnglePlan,
  type ProjectState,
  type ProjectStore,
  type SegmentOverride,
} from "../../model";
import { applyAngleOverrides } from "./angles";
import { applySegmentOverrides } from "./applySegmentOverrides";
import { exportStamp, fileStem, folderOf, withMp4Extension } from "./exportPaths";
import { runMultiAngleInterleavedPipeline, runPerAnglePipeline } from "./multiAnglePipelines";
import { runSingleVideoPipeline } from "./singleVideoPipeline";

export interface ExportStores {
  project: ProjectStore;
  editor: EditorStore;
  exportJob: ExportJobStore;
}

export type ExportClock = () => Date;

/** True when the project is ready and has a video and a planned clip. */
export function projectAllowsExport(project: Pick<ProjectState, "readiness" | "videos" | "segments">): boolean {
  return project.readiness === "ready" && project.videos.length > 0 && project.segments.length > 0;
}

/** True when FFmpeg was found and no export runs. */
export function jobAllowsExport(job: Pick<ExportJobState, "status" | "ffmpegReady">): boolean {
  return job.status !== "processing" && job.ffmpegReady;
}

export function canStartExport(
  project: Pick<ProjectState, "readiness" | "videos" | "segments">,
  job: Pick<ExportJobState, "status" | "ffmpegReady">,
): boolean {
  return projectAllowsExport(project) && jobAllowsExport(job);
}

/** The plan with the user's camera choices and trims applied; the same plan when there are none. */
export function exportPlanOf(
  plan: MultiAnglePlan,
  trims: ReadonlyMap<string, SegmentOverride>,
  angleOverrides: ReadonlyMap<string, string>,
): MultiAnglePlan {
  if (trims.size === 0 && angleOverrides.size === 0) return plan;
  const segmentsByVideo = new Map([...plan.segmentsByVideo].map(([id, clips]) => [id, applySegmentOverrides(clips, trims)] as const));
  return { ...plan, segments: applySegmentOverrides(applyAngleOverrides(plan, angleOverrides), trims), segmentsByVideo };
}

// A second click while the save dialog is open must not start a second export.
const starting = new WeakSet<ExportJobStore>();

export async function startClipping(stores: ExportStores, now: ExportClock = () => new Date()): Promise<void> {
  const project = stores.project.getState();
  const job = stores.exportJob.getState();
  if (!canStartExport(project, job) || starting.has(stores.exportJob)) return;
  const trims = stores.editor.getState().segmentOverrides;
  const angleOverrides = stores.editor.getState().angleOverrides;
  starting.add(stores.exportJob);
  try {
    if (project.videos.length === 1) {
      const video = project.videos[0];
      const clips = applySegmentOverrides(project.segments, trims);
      job.startProcessing();
      try {
        const result = await runSingleVideoPipeline(video, clips, project.outputMode, job.setProgress, video.playbackSpeed);
        job.setCompleted(result.outputDir, result.clipPaths.length, clips.length - result.clipPaths.length, result.mergedPath, result.mergeError);
      } catch (e) {
        job.setError({ code: "CLIP_FAILED", message: `剪辑失败: ${failureText(e)}` });
      }
      return;
    }

    if (!project.multiAnglePlan) {
      job.setError({ code: "CLIP_FAILED", message: "多视角计划未生成，请检查打点与视频是否匹配" });
      return;
    }
    const plan = exportPlanOf(project.multiAnglePlan, trims, angleOverrides);
    const first = project.videos[0];
    const firstFolder = folderOf(first.path);
    const stem = fileStem(first.path);
    const stamp = exportStamp(now());

    if (project.outputMode === "multi_angle_merged") {
      let chosen: string | null;
      try {
        chosen = await invoke<string | null>("pick_save_path", {
          defaultDir: firstFolder,
          defaultFileName: `${stem}_multiangle_${stamp}.mp4`,
        });
      } catch (e) {
        job.setError({ code: "CLIP_FAILED", message: `选择输出路径失败: ${failureText(e)}` });
        return;
      }
      if (chosen == null) return;
      // The panel asked about the name it answered; a name completed here was
      // never asked about, so an existing file of that name is left alone.
      const savePath = withMp4Extension(chosen);
      if (savePath !== chosen && (await invoke<boolean>("path_exists", { path: savePath }).catch(() => true))) {
        job.setError({ code: "CLIP_FAILED", message: `多视角合集失败: 已有同名文件，为免覆盖未导出: ${savePath}` });
        return;
      }
      job.startProcessing();
      try {
        const result = await runMultiAngleInterleavedPipeline(plan, savePath, job.setProgress);
        job.setCompleted(result.outputDir, result.clipPaths.length, 0, result.collectionPath);
      } catch (e) {
        job.setError({ code: "CLIP_FAILED", message: `多视角合集失败: ${failureText(e)}` });
      }
      return;
    }

    job.startProcessing();
    try {
      const result = await runPerAnglePipeline(plan, project.outputMode, `${firstFolder}/${stem}_perangle_${stamp}`, job.setProgress);
      job.setCompleted(result.outputDir, result.clipPaths.length, result.failedCount, null, result.mergeError);
    } catch (e) {
      job.setError({ code: "CLIP_FAILED", message: `多视角各机位剪辑失败: ${failureText(e)}` });
    }
  } finally {
    starting.delete(stores.exportJob);
  }
}
