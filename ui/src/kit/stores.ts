// The page's stores reach screens through a context, so a test mounts a screen
// on fresh stores while the running page uses the process-wide ones.
import { createContext, useContext } from "react";
import { saveCameraOffsetMemory } from "../media/venue/offsetMemory";
import {
  createExportJobStore,
  createProjectAndEditor,
  createViewStore,
  exportJobStore,
  viewStore,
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

// A calibrated offset of an imported camera is kept for its next import at the same venue.
export const pageStores: PageStores = {
  ...createProjectAndEditor({ rememberCameraOffset: saveCameraOffsetMemory }),
  exportJob: exportJobStore,
  view: viewStore,
};

/** A new, independent set of stores (tests). */
export function createPageStores(options: { rememberCameraOffset?: CameraOffsetRecorder } = {}): PageStores {
  return { ...createProjectAndEditor(options), exportJob: createExportJobStore(), view: createViewStore() };
}

export const StoresContext = createContext<PageStores>(pageStores);

export function useStores(): PageStores {
  return useContext(StoresContext);
}
