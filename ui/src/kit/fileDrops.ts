// Files dropped on the window: the kind of a file is read from its extension
// only, and a drop never waits for one loader before starting the next.
import type { DragDropPayload } from "../bridge/dragDrop";
import { fileExtension } from "../model";

export type DragTarget = "video" | "marker" | null;

const VIDEO_EXTENSIONS = new Set(["mp4", "mov", "avi", "mkv", "wmv", "flv", "webm"]);
const MARKER_EXTENSIONS = new Set(["kest", "json", "txt"]);

/** dropKindOf("/m/A.MP4") is "video"; dropKindOf("/a.b/c") is null (the "." is not in the name's end). */
export function dropKindOf(path: string): DragTarget {
  const ext = fileExtension(path);
  if (VIDEO_EXTENSIONS.has(ext)) return "video";
  if (MARKER_EXTENSIONS.has(ext)) return "marker";
  return null;
}

export interface DropActions {
  setDragTarget(target: DragTarget): void;
  /** True while an export runs: a drop then changes nothing. */
  isExporting(): boolean;
  addVideo(path: string): void;
  loadMarker(path: string): void;
}

/** The window's handler of drag-and-drop payloads. */
export function createDropHandler(actions: DropActions): (payload: DragDropPayload) => void {
  return (payload) => {
    switch (payload.type) {
      case "enter":
      case "over": {
        // "over" carries no paths, so the tint chosen on "enter" stays.
        const paths = "paths" in payload ? payload.paths : undefined;
        if (paths && paths.length > 0) actions.setDragTarget(dropKindOf(paths[0]));
        return;
      }
      case "drop": {
        actions.setDragTarget(null);
        const paths = payload.paths;
        if (!paths || paths.length === 0 || actions.isExporting()) return;
        for (const path of paths) {
          const kind = dropKindOf(path);
          if (kind === "video") actions.addVideo(path);
          else if (kind === "marker") actions.loadMarker(path);
        }
        return;
      }
      case "leave":
        actions.setDragTarget(null);
        return;
    }
  };
}
