// Local files as media sources. The host serves a file to <video> and <img>
// (over loopback HTTP; why: src/host/media_server/media_server.h) only after `allow_media_path` granted exactly that path, so the URL is
// built once the grant has resolved.
import { invoke, nativeHost } from "./native";

/** The URL of `path` under the host's media base: the path as one URI component, slashes included. */
export function mediaUrlFrom(base: string, path: string): string {
  return base + encodeURIComponent(path);
}

/** The media URL of a local path, without granting it; it loads only once the path is granted. */
export async function convertFileSrc(path: string): Promise<string> {
  const host = nativeHost();
  if (!host.mediaBase) throw "媒体服务不可用";
  return mediaUrlFrom(await host.mediaBase(), path);
}

/** Grants `path` with `allow_media_path`, then answers its media URL; rejects with the grant's error text. */
export async function grantedMediaUrl(path: string): Promise<string> {
  await invoke("allow_media_path", { path });
  return convertFileSrc(path);
}
