import { useStore } from "zustand";
import { useStores } from "../app/stores";

/** The right column: output mode and warnings over the export's start, progress and result. */
export function ExportColumn() {
  const { exportJob } = useStores();
  const ffmpegReady = useStore(exportJob, (s) => s.ffmpegReady);
  // Mode buttons, plan warnings, the progress panel and the result card join this column with the export panels.
  return (
    <button type="button" className="primary-button" disabled>
      {ffmpegReady ? "请选择视频和打点文件" : "请先安装 FFmpeg"}
    </button>
  );
}
