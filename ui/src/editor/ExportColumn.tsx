import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { MultiAngleWarnings } from "./MultiAngleWarnings";
import { OutputModeSelector } from "./OutputModeSelector";
import { ProgressPanel } from "./ProgressPanel";
import { ResultCard } from "./ResultCard";
import { StartButton } from "./StartButton";

/** The right column: output mode and warnings over the export's start, progress and result. */
export function ExportColumn() {
  const { exportJob } = useStores();
  const status = useStore(exportJob, (s) => s.status);
  const progress = useStore(exportJob, (s) => s.progress);
  return (
    <>
      <OutputModeSelector />
      <MultiAngleWarnings />
      {status !== "processing" && status !== "completed" && <StartButton />}
      {status === "processing" && progress && <ProgressPanel progress={progress} />}
      {status === "completed" && <ResultCard />}
    </>
  );
}
