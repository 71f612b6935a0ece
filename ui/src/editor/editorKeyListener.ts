import { handleEditorKey } from "./editorKeys";
import type { EditorStore, ProjectStore } from "../model";

/** The window's keydown listener for the editor's stores. */
export function editorKeyListener(stores: { project: ProjectStore; editor: EditorStore }): (e: KeyboardEvent) => void {
  return (e) => handleEditorKey(e, stores);
}
