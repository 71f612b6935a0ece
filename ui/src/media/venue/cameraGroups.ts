// A camera folder's listing grouped into one list of files per camera.
import { invoke } from "../../bridge/native";
import { parseFilenameTimestamp } from "./filenameTimestamp";

export interface VenueFileEntry {
  path: string;
  fileName: string;
  /** The sub-folder's name; null for a file directly in the chosen folder. */
  subDir: string | null;
}

export interface CameraFile {
  path: string;
  fileName: string;
  startTimeMs: number | null;
}

export interface CameraGroup {
  cameraId: string;
  segments: CameraFile[];
}

interface DirEntryInfo {
  path: string;
  file_name: string;
  sub_dir: string | null;
}

const VIDEO_EXTENSIONS = new Set(["mp4", "mov", "m4v"]);

/** The folder's files and those of its direct sub-folders, in the listing's order. */
export async function scanVenueDirectory(folder: string): Promise<VenueFileEntry[]> {
  const entries = await invoke<DirEntryInfo[]>("list_dir_files", { dirPath: folder });
  return entries.map((e) => ({ path: e.path, fileName: e.file_name, subDir: e.sub_dir ?? null }));
}

/** isVenueVideo("A.MOV") is true; a name without "." counts as its own extension. */
export function isVenueVideo(fileName: string): boolean {
  return VIDEO_EXTENSIONS.has(fileName.slice(fileName.lastIndexOf(".") + 1).toLowerCase());
}

/** cameraIdFromName("cam1_20240601.mp4") is "cam1"; "GOPR0001.MP4" is "GOPR0001". */
export function cameraIdFromName(fileName: string): string {
  const cut = fileName.search(/[_-]/);
  const prefix = cut < 0 ? fileName : fileName.slice(0, cut);
  return prefix.replace(/\.[A-Za-z0-9_]+$/, "");
}

const compareText = (a: string, b: string) => a.localeCompare(b);

/** Timed files first, by time; then by name. Array.sort is stable, so equal files keep the listing order. */
function compareFiles(a: CameraFile, b: CameraFile): number {
  if (a.startTimeMs !== null && b.startTimeMs !== null && a.startTimeMs !== b.startTimeMs) {
    return a.startTimeMs - b.startTimeMs;
  }
  if ((a.startTimeMs === null) !== (b.startTimeMs === null)) return a.startTimeMs === null ? 1 : -1;
  return compareText(a.fileName, b.fileName);
}

/** The video files grouped by camera: a sub-folder's name, else the file-name prefix. */
export function groupByCamera(entries: readonly VenueFileEntry[]): CameraGroup[] {
  const groups = new Map<string, CameraFile[]>();
  for (const entry of entries) {
    if (!isVenueVideo(entry.fileName)) continue;
    const cameraId = entry.subDir ?? cameraIdFromName(entry.fileName);
    let files = groups.get(cameraId);
    if (!files) groups.set(cameraId, (files = []));
    files.push({ path: entry.path, fileName: entry.fileName, startTimeMs: parseFilenameTimestamp(entry.fileName) });
  }
  return [...groups]
    .map(([cameraId, files]) => ({ cameraId, segments: files.sort(compareFiles) }))
    .sort((a, b) => compareText(a.cameraId, b.cameraId));
}
