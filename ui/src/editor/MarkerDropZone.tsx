import { useStore } from "zustand";
import { useStores } from "../app/stores";

/** The mark file in use, or the invitation to choose one; tinted while a mark file is dragged over the window. */
export function MarkerDropZone({ highlighted }: { highlighted: boolean }) {
  const { project } = useStores();
  const fileName = useStore(project, (s) => s.markerFileName);
  const marks = useStore(project, (s) => s.markerData);
  return (
    <div className="drop-frame marker-zone" data-highlighted={highlighted} data-testid="marker-zone">
      <span className="marker-zone-icon" data-dimmed={!fileName} aria-hidden="true">
        📍
      </span>
      {fileName ? (
        <div className="marker-zone-text">
          <span className="one-line" title={fileName}>
            {fileName}
          </span>
          {marks && (
            <span className="one-line small muted">
              {`${marks.totalDots} 个打点`}
              {marks.candidateHighlights.length > 0 && ` · ${marks.candidateHighlights.length} 个候选高光`}
              {` · ${marks.sportType}`}
            </span>
          )}
        </div>
      ) : (
        <div className="marker-zone-text">
          <span>选择或拖入打点文件</span>
          <span className="small muted">.kest / .json / .txt</span>
        </div>
      )}
    </div>
  );
}
