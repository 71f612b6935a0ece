// The page's stores reach screens through a context, so a test mounts a screen
// on fresh stores while the running page uses the process-wide ones.
import { createContext, useContext } from "react";
import {
  createEditorStore,
  createExportJobStore,
  createProjectStore,
  createViewStore,
  editorStore,
  exportJobStore,
  projectStore,
  viewStore,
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

export const pageStores: PageStores = { project: projectStore, editor: editorStore, exportJob: exportJobStore, view: viewStore };

/** A new, independent set of stores (tests). */
export function createPageStores(): PageStores {
  const editor = createEditorStore();
  return { project: createProjectStore(editor), editor, exportJob: createExportJobStore(), view: createViewStore() };
}

export const StoresContext = createContext<PageStores>(pageStores);

export function useStores(): PageStores {
  return useContext(StoresContext);
}
