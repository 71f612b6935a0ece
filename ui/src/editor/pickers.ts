// The native open dialogs of the left column. A cancelled dialog answers null
// and changes nothing; the loaders report their own failures.
import type { PageStores } from "../kit/stores";
import { invoke } from "../bridge/native";
import { addVideoFile } from "../media/addVideoFile";
import { failureText, loadMarkerIntoProject } from "../model";

function busy(stores: PageStores): boolean {
  return stores.exportJob.getState().status === "processing";
}

export async function pickVideoFile(stores: PageStores): Promise<void> {
  if (busy(stores)) return;
  let path: string | null;
  try {
    path = await invoke<string | null>("pick_video_file");
  } catch (failure) {
    stores.exportJob.getState().setError({ code: "VIDEO_LOAD_FAILED", message: `视频加载失败: ${failureText(failure)}` });
    return;
  }
  if (path != null) await addVideoFile(path, {}, stores);
}

export async function pickMarkerFile(stores: PageStores): Promise<void> {
  if (busy(stores)) return;
  let path: string | null;
  try {
    path = await invoke<string | null>("pick_marker_file");
  } catch (failure) {
    stores.exportJob.getState().setError({ code: "MARKER_PARSE_FAILED", message: `打点文件解析失败: ${failureText(failure)}` });
    return;
  }
  if (path != null) await loadMarkerIntoProject(path, stores);
}
