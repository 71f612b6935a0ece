// A native host for the page's tests: commands answer from a table that a
// test may change, and events are emitted by hand.
import type { EventHandler, NativeHost } from "../bridge/native";

export type FakeCommand = (args: Record<string, unknown>) => unknown;

export interface FakeNativeHost extends NativeHost {
  /** Answers by name; a missing name rejects the way the host does. */
  commands: Record<string, FakeCommand>;
  calls: Array<[string, Record<string, unknown>]>;
  dataDir: string;
  emit(event: string, payload: unknown): void;
}

export function fakeNativeHost(commands: Record<string, FakeCommand> = {}): FakeNativeHost {
  const listeners = new Map<string, Set<EventHandler>>();
  const host: FakeNativeHost = {
    commands,
    calls: [],
    dataDir: "/home/u/.local/share/com.kestrova.studio",
    invoke(name, args) {
      host.calls.push([name, args]);
      const command = host.commands[name];
      if (!command) return Promise.reject(`command ${name} not found`);
      try {
        return Promise.resolve(command(args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => set.delete(handler);
    },
    appDataDir: async () => host.dataDir,
    appCacheDir: async () => "/home/u/.cache/com.kestrova.studio",
    emit(event, payload) {
      for (const h of listeners.get(event) ?? []) h({ event, payload });
    },
  };
  return host;
}
