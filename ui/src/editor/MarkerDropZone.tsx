import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { DropZoneFrame } from "./DropZoneFrame";
import { pickMarkerFile } from "./pickers";

/** The mark file in use, or the invitation to choose one; tinted while a mark file is dragged over the window. */
export function MarkerDropZone({ highlighted }: { highlighted: boolean }) {
  const stores = useStores();
  const fileName = useStore(stores.project, (s) => s.markerFileName);
  const marks = useStore(stores.project, (s) => s.markerData);
  const busy = useStore(stores.exportJob, (s) => s.status === "processing");
  // Cut to the zone's width; the tooltip carries the whole line, the sport at its end included.
  const summary = marks
    ? `${marks.totalDots} 个打点` +
      (marks.candidateHighlights.length > 0 ? ` · ${marks.candidateHighlights.length} 个候选高光` : "") +
      ` · ${marks.sportType}`
    : null;
  return (
    <DropZoneFrame
      className="marker-zone"
      testId="marker-zone"
      highlighted={highlighted}
      disabled={busy}
      onClick={() => void pickMarkerFile(stores)}
    >
      <span className="marker-zone-icon" data-dimmed={!fileName} aria-hidden="true">
        📍
      </span>
      {fileName ? (
        <>
          <div className="marker-zone-text">
            <span className="one-line" title={fileName}>
              {fileName}
            </span>
            {summary && (
              <span className="one-line small muted" title={summary}>
                {summary}
              </span>
            )}
          </div>
          <span className="marker-zone-replace small muted">点击或拖入更换</span>
        </>
      ) : (
        <div className="marker-zone-text">
          <span>选择或拖入打点文件</span>
          <span className="small muted">.kest / .json / .txt</span>
        </div>
      )}
    </DropZoneFrame>
  );
}
