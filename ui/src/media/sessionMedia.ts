// The videos that the phone transfer stored for one recording, in
// {app data}/media/{fileUuid}.
import { invoke } from "../bridge/native";
import { appDataDir, join } from "../bridge/paths";
import { fileExtension } from "../model";
import { addVideoFile, type VideoLoadStores } from "./addVideoFile";

/** One file of a folder listing as `list_dir_files` answers it. */
export interface DirEntryInfo {
  path: string;
  file_name: string;
  sub_dir: string | null;
}

const VIDEO_EXTENSIONS = new Set(["mp4", "mov", "avi", "mkv", "wmv", "flv", "webm"]);

/**
 * The id comes from outside (cloud, phone) and is joined into a path, so it
 * must be one plain path component: no "..", no "/", nothing hidden.
 */
export function isSafeFileUuid(fileUuid: string | null | undefined): fileUuid is string {
  return typeof fileUuid === "string" && /^[A-Za-z0-9_-]{1,64}$/.test(fileUuid);
}

/** The video files directly in the folder, finished transfers only, sorted by code units. */
export function sessionVideoPaths(entries: readonly DirEntryInfo[]): string[] {
  return entries
    .filter((e) => e.sub_dir === null && !e.file_name.endsWith(".part") && VIDEO_EXTENSIONS.has(fileExtension(e.file_name)))
    .map((e) => e.path)
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** The sorted video paths of the recording `fileUuid`; an empty list on any failure. */
export async function listSessionMedia(fileUuid: string | null | undefined): Promise<string[]> {
  if (!isSafeFileUuid(fileUuid)) return [];
  try {
    const dirPath = await join(await appDataDir(), "media", fileUuid);
    const entries = await invoke<DirEntryInfo[]>("list_dir_files", { dirPath });
    return sessionVideoPaths(entries);
  } catch {
    return [];
  }
}

export interface ImportSessionOptions {
  /** The recording's video start as the cloud session reports it (milliseconds since the epoch). */
  videoStartTimeUtcMs?: number;
}

/** Adds the recording's videos one after another; resolves with how many were found. Never rejects. */
export async function importSessionMedia(
  fileUuid: string | null | undefined,
  options: ImportSessionOptions,
  stores: VideoLoadStores,
): Promise<number> {
  const paths = await listSessionMedia(fileUuid);
  // The session's start time belongs to its one video; with several it would fit none of them.
  const addOptions =
    paths.length === 1 && options.videoStartTimeUtcMs !== undefined
      ? { creationTimeMsOverride: options.videoStartTimeUtcMs }
      : {};
  for (const path of paths) {
    // A refused grant is asked again by the preview.
    await invoke("allow_media_path", { path }).catch(() => undefined);
    await addVideoFile(path, addOptions, stores);
  }
  return paths.length;
}
