import { useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import type { VideoSource } from "../model";
import { FilterChips } from "./FilterChips";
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
    <FilterChips
      label="动作筛选"
      total={countTotal(counts)}
      allSelected={selected == null}
      busy={busy}
      onSelectAll={() => project.getState().selectAllVideoActions(video.id)}
      chips={actions.map((action) => ({
        key: action,
        text: `${action} (${counts.get(action) ?? 0})`,
        className: "chip chip-colored",
        style: actionChipStyle(action),
        selected: selected == null || selected.has(action),
        onToggle: () => project.getState().toggleVideoAction(video.id, action),
      }))}
    />
  );
}
