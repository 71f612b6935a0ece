import { useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../app/stores";
import type { VideoSource } from "../model";
import { actionChipStyle, actionCounts, countTotal } from "./vocabulary";

/** One video's action chips: "全部" and one chip per available action with its mark count. */
export function ActionFilterChips({ video }: { video: VideoSource }) {
  const { project, exportJob } = useStores();
  const marks = useStore(project, (s) => s.markerData);
  const actions = useStore(project, (s) => s.availableActions);
  const busy = useStore(exportJob, (s) => s.status === "processing");
  const counts = useMemo(
    () => actionCounts(marks?.dotRecords ?? [], video.selectedEndpoints),
    [marks, video.selectedEndpoints],
  );
  if (!marks || actions.length < 2) return null;
  const selected = video.selectedActions;
  return (
    <div className="chips" role="group" aria-label="动作筛选">
      <button
        type="button"
        className="chip"
        data-selected={selected == null}
        disabled={busy}
        onClick={() => project.getState().selectAllVideoActions(video.id)}
      >
        {`全部 (${countTotal(counts)})`}
      </button>
      {actions.map((action) => (
        <button
          key={action}
          type="button"
          className="chip chip-colored"
          style={actionChipStyle(action)}
          data-selected={selected == null || selected.has(action)}
          disabled={busy}
          onClick={() => project.getState().toggleVideoAction(video.id, action)}
        >
          {`${action} (${counts.get(action) ?? 0})`}
        </button>
      ))}
    </div>
  );
}
