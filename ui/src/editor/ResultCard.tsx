import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { invoke } from "../bridge/native";
import { resultTexts } from "./exportTexts";
import { useRevealOnShow } from "./useRevealOnShow";

/** The finished export: what was made, the way to its folder, and back to editing. */
export function ResultCard() {
  const { exportJob } = useStores();
  const outputDir = useStore(exportJob, (s) => s.outputDir);
  const clipCount = useStore(exportJob, (s) => s.clipCount);
  const failedCount = useStore(exportJob, (s) => s.failedCount);
  const mergedPath = useStore(exportJob, (s) => s.mergedPath);
  const mergeError = useStore(exportJob, (s) => s.mergeError);
  const [made, failed] = resultTexts(clipCount, mergedPath, failedCount);
  const ref = useRevealOnShow<HTMLElement>();
  const openFolder = () => {
    if (!outputDir) return;
    // The user is not told: the files are there whether or not the file manager opens.
    invoke("open_in_file_manager", { dirPath: outputDir }).catch((e) => console.error("打开目录失败:", e));
  };
  return (
    <section ref={ref} className="result-card" aria-label="剪辑完成">
      <div className="result-title">
        <span aria-hidden="true">✅</span> 剪辑完成
      </div>
      <div className="result-line">
        {made}
        {failed && <span className="result-failed">{failed}</span>}
      </div>
      {mergeError && (
        <div className="result-line result-failed" role="alert">
          合集生成失败：{mergeError}
        </div>
      )}
      <button type="button" className="result-open" onClick={openFolder}>
        打开输出目录
      </button>
      <button type="button" className="result-again" onClick={() => exportJob.getState().resetJob()}>
        继续剪辑
      </button>
    </section>
  );
}
