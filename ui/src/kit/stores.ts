// The page's stores reach screens through a context: the page mounts its own
// set at its root, and a test mounts a screen on a fresh set.
import { createContext, useContext } from "react";
import {
  createExportJobStore,
  createProjectAndEditor,
  createViewStore,
  type CameraOffsetRecorder,
  type EditorStore,
  type ExportJobStore,
  type ProjectStore,
  type ViewStore,
} from "../model";

export interface PageStores {
  project: ProjectStore;
  editor: EditorStore;
  exportJob: ExportJobStore;
  view: ViewStore;
}

/** A new, independent set of stores. */
export function createPageStores(options: { rememberCameraOffset?: CameraOffsetRecorder } = {}): PageStores {
  return { ...createProjectAndEditor(options), exportJob: createExportJobStore(), view: createViewStore() };
}

export const StoresContext = createContext<PageStores | null>(null);

export function useStores(): PageStores {
  const stores = useContext(StoresContext);
  if (!stores) throw new Error("useStores needs a StoresContext.Provider above the screen");
  return stores;
}
