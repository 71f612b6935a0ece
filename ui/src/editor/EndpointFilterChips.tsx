import { useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import type { VideoSource } from "../model";
import { FilterChips } from "./FilterChips";
import { countTotal, deviceTypeIcon, endpointCounts, endpointDisplayName } from "./vocabulary";

/** One video's device chips: "全部" and one chip per recording device with its mark count. */
export function EndpointFilterChips({ video }: { video: VideoSource }) {
  const { project, exportJob } = useStores();
  const marks = useStore(project, (s) => s.markerData);
  const endpoints = useStore(project, (s) => s.availableEndpoints);
  const busy = useStore(exportJob, (s) => s.status === "processing");
  const counts = useMemo(
    () => endpointCounts(marks?.dotRecords ?? [], video.selectedActions),
    [marks, video.selectedActions],
  );
  if (!marks || endpoints.length < 2) return null;
  const selected = video.selectedEndpoints;
  return (
    <FilterChips
      label="设备筛选"
      total={countTotal(counts)}
      allSelected={selected == null}
      busy={busy}
      onSelectAll={() => project.getState().selectAllVideoEndpoints(video.id)}
      chips={endpoints.map((endpoint) => ({
        key: endpoint.endpointId,
        text: `${deviceTypeIcon(endpoint.deviceType)} ${endpointDisplayName(endpoint, endpoints)} (${counts.get(endpoint.endpointId) ?? 0})`,
        className: "chip chip-device",
        selected: selected == null || selected.has(endpoint.endpointId),
        onToggle: () => project.getState().toggleVideoEndpoint(video.id, endpoint.endpointId),
      }))}
    />
  );
}
