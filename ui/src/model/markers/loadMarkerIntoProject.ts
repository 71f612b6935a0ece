// Loading a mark file into the project: every failure goes to the error
// banner, and the project changes only through the final setMarker.
import { alignVideo } from "../alignment/analyzeTimeOffset";
import { failureText } from "../errors/failureText";
import { baseName } from "../files/pathPieces";
import type { ExportJobStore } from "../stores/exportJobStore";
import type { ProjectStore } from "../stores/projectStore";
import { loadMarkerFile } from "./markerFile";

export interface MarkerLoadStores {
  project: ProjectStore;
  exportJob: ExportJobStore;
}

/** Never rejects. */
export async function loadMarkerIntoProject(path: string, stores: MarkerLoadStores): Promise<void> {
  try {
    const fileName = baseName(path);
    const marks = await loadMarkerFile(path);
    // Read the videos after the wait: they may have changed meanwhile.
    const videos = stores.project.getState().videos;
    if (videos.length > 0 && videos.every((v) => alignVideo(v, marks).status === "no_overlap")) {
      stores.exportJob.getState().setError({
        code: "MARKER_VIDEO_NO_OVERLAP",
        message: "该打点文件与当前视频没有时间交集，请更换打点文件或视频。",
      });
      return;
    }
    stores.project.getState().setMarker(path, fileName, marks);
  } catch (failure) {
    stores.exportJob.getState().setError({
      code: "MARKER_PARSE_FAILED",
      message: `打点文件解析失败: ${failureText(failure)}`,
    });
  }
}
