// The one road from the page to the native side. The host injects
// `window.__KESTROVA__` at document start; everything else of the page goes
// through the functions here so tests can replace the host with a fake.

export interface NativeEvent<T = unknown> {
  event: string;
  payload: T;
}

export type EventHandler<T = unknown> = (event: NativeEvent<T>) => void;

export interface NativeHost {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): () => void;
  appDataDir(): Promise<string>;
  appCacheDir(): Promise<string>;
  /** Base URL of the host's media server; a file's URL is this plus its encoded path. */
  mediaBase?(): Promise<string>;
}

declare global {
  interface Window {
    __KESTROVA__?: NativeHost;
  }
}

let override: NativeHost | null = null;

/** Replaces the host (tests, or a page opened outside the app). */
export function setNativeHost(host: NativeHost | null): void {
  override = host;
}

/** The current host; throws the page's text when the page runs outside the app. */
export function nativeHost(): NativeHost {
  const h = override ?? (typeof window !== "undefined" ? window.__KESTROVA__ : undefined);
  if (!h) throw "原生接口不可用";
  return h;
}

/** Calls a native command; resolves with its JSON result, rejects with its one error text. */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return nativeHost().invoke(name, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/** Subscribes to a native event; active once the promise has resolved. */
export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<() => void> {
  return nativeHost().listen(event, handler as EventHandler);
}
