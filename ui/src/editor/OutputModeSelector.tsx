import { useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { OUTPUT_MODES, offeredModes } from "./planTexts";

/** The output modes the plan allows; hidden while no clip is planned. */
export function OutputModeSelector() {
  const { project, exportJob } = useStores();
  const clipCount = useStore(project, (s) => s.segments.length);
  const videos = useStore(project, (s) => s.videos);
  const marks = useStore(project, (s) => s.markerData);
  const mode = useStore(project, (s) => s.outputMode);
  const busy = useStore(exportJob, (s) => s.status === "processing");
  const offered = useMemo(() => offeredModes(clipCount, videos, marks), [clipCount, videos, marks]);
  if (offered.length === 0) return null;
  return (
    <section className="panel" aria-label="输出方式">
      <h3 className="section-title">输出方式</h3>
      <div className="mode-buttons">
        {OUTPUT_MODES.filter((m) => offered.includes(m.value)).map((m) => (
          <button
            key={m.value}
            type="button"
            className="mode-button"
            data-selected={m.value === mode}
            data-mode={m.value}
            title={m.tooltip}
            disabled={busy}
            onClick={() => project.getState().setOutputMode(m.value)}
          >
            {m.label}
          </button>
        ))}
      </div>
    </section>
  );
}
