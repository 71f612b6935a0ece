// Path service: the application's folders come from the host; paths on this
// platform are POSIX, so joining is plain "/" joining.
import { nativeHost } from "./native";

export function appDataDir(): Promise<string> {
  try {
    return nativeHost().appDataDir();
  } catch (e) {
    return Promise.reject(e);
  }
}

/** join("/a/", "b", "c") resolves to "/a/b/c" */
export async function join(...parts: string[]): Promise<string> {
  return joinPath(...parts);
}

export function joinPath(...parts: string[]): string {
  const kept = parts.filter((p) => p.length > 0);
  if (kept.length === 0) return ".";
  const [first, ...rest] = kept;
  const head = first.length > 1 ? first.replace(/\/+$/, "") : first;
  const tail = rest.map((p) => p.replace(/^\/+|\/+$/g, "")).filter((p) => p.length > 0);
  if (tail.length === 0) return head;
  return head.endsWith("/") ? head + tail.join("/") : [head, ...tail].join("/");
}
