import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { ClipTable } from "./ClipTable";
import { MultiAngleMatrix } from "./MultiAngleMatrix";
import { previewSummary } from "./planTexts";

/** The planned clips under the timeline: a table for one video, the matrix for several. */
export function ClipPreviewPanel() {
  const { project } = useStores();
  const totalDots = useStore(project, (s) => s.markerData?.totalDots);
  const segmentCount = useStore(project, (s) => s.segments.length);
  const several = useStore(project, (s) => s.videos.length >= 2 && s.multiAnglePlan !== null);
  const interleaved = useStore(project, (s) => s.multiAnglePlan?.segments.length ?? 0);
  const mode = useStore(project, (s) => s.outputMode);
  if (totalDots === undefined || segmentCount === 0) return null;
  return (
    <section className="panel clip-preview" aria-label="剪辑预览">
      <header className="clip-preview-header">
        <h3 className="section-title">剪辑预览</h3>
        <span className="small muted">{previewSummary(totalDots, mode, segmentCount, several ? interleaved : null)}</span>
      </header>
      {several ? <MultiAngleMatrix /> : <ClipTable />}
    </section>
  );
}
