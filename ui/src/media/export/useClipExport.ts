// The editor's handle on the export: whether the start button is enabled and what it runs.
import { useCallback } from "react";
import { useStore } from "zustand";
import { useStores } from "../../kit/stores";
import { jobAllowsExport, projectAllowsExport, startClipping } from "./startClipping";

export interface ClipExport {
  canStart: boolean;
  startClipping: () => Promise<void>;
}

export function useClipExport(): ClipExport {
  const { project, editor, exportJob } = useStores();
  const projectAllows = useStore(project, projectAllowsExport);
  const jobAllows = useStore(exportJob, jobAllowsExport);
  const start = useCallback(() => startClipping({ project, editor, exportJob }), [project, editor, exportJob]);
  return { canStart: projectAllows && jobAllows, startClipping: start };
}
