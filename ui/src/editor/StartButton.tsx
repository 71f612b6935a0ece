import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { useClipExport } from "../media/export";
import { startButtonText } from "./exportTexts";

/** Starts the export; its label says what will be made, or what is still missing. */
export function StartButton() {
  const { project, exportJob } = useStores();
  const ffmpegReady = useStore(exportJob, (s) => s.ffmpegReady);
  const mode = useStore(project, (s) => s.outputMode);
  const videoCount = useStore(project, (s) => s.videos.length);
  const clipCount = useStore(project, (s) => s.segments.length);
  const { canStart, startClipping } = useClipExport();
  return (
    <button type="button" className="primary-button" disabled={!canStart} onClick={() => void startClipping()}>
      {startButtonText(ffmpegReady, mode, videoCount, clipCount)}
    </button>
  );
}
