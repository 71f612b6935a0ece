import { beforeEach, describe, expect, it, vi } from "vitest";
import type { EventHandler, NativeHost } from "./native";

// The bridge flag lives in the module: every test gets fresh modules.
beforeEach(() => vi.resetModules());

async function setup() {
  const native = await import("./native");
  const dragDrop = await import("./dragDrop");
  const subscriptions: { event: string; handler: EventHandler }[] = [];
  const host: NativeHost = {
    invoke: async () => null,
    listen: (event, handler) => {
      subscriptions.push({ event, handler });
      return () => {};
    },
    appDataDir: async () => "/data",
    appCacheDir: async () => "/cache",
  };
  native.setNativeHost(host);
  const deliver = (payload: unknown) => {
    for (const s of subscriptions) if (s.event === dragDrop.DRAG_DROP_EVENT) s.handler({ event: s.event, payload });
  };
  return { dragDrop, subscriptions, deliver };
}

describe("installDragDropBridge", () => {
  it("subscribes once, however often it is called", async () => {
    const { dragDrop, subscriptions } = await setup();
    dragDrop.installDragDropBridge();
    dragDrop.installDragDropBridge();
    await Promise.resolve();
    expect(subscriptions.map((s) => s.event)).toEqual(["kestrova://drag-drop"]);
  });

  it("hands every payload to every handler once, in the set's order", async () => {
    const { dragDrop, deliver } = await setup();
    const heard: string[] = [];
    const first = (p: { type: string }) => heard.push(`first ${p.type}`);
    const second = (p: { type: string }) => heard.push(`second ${p.type}`);
    dragDrop.dragDropListeners.add(first);
    dragDrop.dragDropListeners.add(second);
    dragDrop.installDragDropBridge();
    dragDrop.installDragDropBridge();
    await Promise.resolve();
    deliver({ type: "enter", paths: ["/v/a.mp4"], position: { x: 1, y: 2 } });
    dragDrop.dragDropListeners.delete(first);
    deliver({ type: "leave" });
    expect(heard).toEqual(["first enter", "second enter", "second leave"]);
  });
});
