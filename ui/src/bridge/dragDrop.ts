// Files dragged onto the window. The host takes the drag natively (the web
// view's own drop carries no paths) and sends one event per step.
import { listen } from "./native";

export interface DropPosition {
  x: number;
  y: number;
}

export type DragDropPayload =
  | { type: "enter"; paths: string[]; position: DropPosition }
  | { type: "over"; position: DropPosition }
  | { type: "drop"; paths: string[]; position: DropPosition }
  | { type: "leave" };

export type DragDropHandler = (payload: DragDropPayload) => void;

/** The host's event for every drag-and-drop step. */
export const DRAG_DROP_EVENT = "kestrova://drag-drop";

/** Handlers of dropped files; components add theirs on mount and remove it on unmount. */
export const dragDropListeners = new Set<DragDropHandler>();

let bridgeInstalled = false;

/** Subscribes once to the host's drag-and-drop events and hands each payload to every handler, in order. */
export function installDragDropBridge(): void {
  if (bridgeInstalled) return;
  bridgeInstalled = true;
  listen<DragDropPayload>(DRAG_DROP_EVENT, (event) => {
    for (const handler of [...dragDropListeners]) {
      try {
        handler(event.payload);
      } catch (err) {
        console.error(err);
      }
    }
  }).catch(() => {
    // Outside the app there is nothing to subscribe to; the page works on without drops.
  });
}
