import type { JobProgress } from "../model";
import { progressPercent } from "./exportTexts";
import { useRevealOnShow } from "./useRevealOnShow";

/** The running export as its pipeline reports it. */
export function ProgressPanel({ progress }: { progress: JobProgress }) {
  const percent = progressPercent(progress.current, progress.total);
  const ref = useRevealOnShow<HTMLElement>();
  return (
    <section ref={ref} className="panel progress-panel" aria-label="剪辑进度">
      <div className="progress-head">
        <span>
          正在剪辑<span className="progress-action">{`「${progress.action}」`}</span>
        </span>
        <span className="mono progress-count">{`${progress.current} / ${progress.total}`}</span>
      </div>
      <div className="progress-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
        <div className="progress-fill" style={{ width: `${percent}%` }} />
      </div>
      <div className="progress-note">请勿关闭窗口，大视频可能需要一些时间...</div>
    </section>
  );
}
