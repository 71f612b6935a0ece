import { useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../app/stores";
import type { VideoSource } from "../model";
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
    <div className="chips" role="group" aria-label="设备筛选">
      <button
        type="button"
        className="chip"
        data-selected={selected == null}
        disabled={busy}
        onClick={() => project.getState().selectAllVideoEndpoints(video.id)}
      >
        {`全部 (${countTotal(counts)})`}
      </button>
      {endpoints.map((endpoint) => (
        <button
          key={endpoint.endpointId}
          type="button"
          className="chip chip-device"
          data-selected={selected == null || selected.has(endpoint.endpointId)}
          disabled={busy}
          onClick={() => project.getState().toggleVideoEndpoint(video.id, endpoint.endpointId)}
        >
          {`${deviceTypeIcon(endpoint.deviceType)} ${endpointDisplayName(endpoint, endpoints)} (${counts.get(endpoint.endpointId) ?? 0})`}
        </button>
      ))}
    </div>
  );
}
