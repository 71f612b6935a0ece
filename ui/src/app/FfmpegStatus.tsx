import { useStore } from "zustand";
import { useStores } from "../kit/stores";

/** "FFmpeg ✓" with the version as tooltip once found; a failed check keeps the waiting text for the whole run. */
export function FfmpegStatus() {
  const { exportJob } = useStores();
  const ready = useStore(exportJob, (s) => s.ffmpegReady);
  const version = useStore(exportJob, (s) => s.ffmpegVersion);
  return ready ? (
    <span className="ffmpeg-status" data-ready="true" title={version ?? undefined}>
      FFmpeg ✓
    </span>
  ) : (
    <span className="ffmpeg-status" data-ready="false">
      FFmpeg 检测中…
    </span>
  );
}
