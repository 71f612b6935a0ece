// The optional venue.json of a camera folder.
import { invoke } from "../../bridge/native";
import { joinPath } from "../../bridge/paths";

export interface VenueCamera {
  label?: string;
  clockOffsetMs?: number;
}

export interface VenueManifest {
  venueName?: string;
  /** A Map, so that camera ids such as "__proto__" stay plain keys. */
  cameras: Map<string, VenueCamera>;
}

export function emptyVenueManifest(): VenueManifest {
  return { cameras: new Map() };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The manifest of a parsed venue.json; every key of the wrong type counts as absent. */
export function venueManifestFrom(json: unknown): VenueManifest {
  const manifest = emptyVenueManifest();
  if (!isObject(json)) return manifest;
  if (typeof json.venue_name === "string") manifest.venueName = json.venue_name;
  if (!Array.isArray(json.cameras)) return manifest;
  for (const entry of json.cameras) {
    if (!isObject(entry) || typeof entry.camera_id !== "string" || entry.camera_id === "") continue;
    const camera: VenueCamera = {};
    if (typeof entry.label === "string") camera.label = entry.label;
    // JSON.parse reads 1e400 as Infinity, which no clock can be off by.
    if (typeof entry.clock_offset_ms === "number" && Number.isFinite(entry.clock_offset_ms)) {
      camera.clockOffsetMs = entry.clock_offset_ms;
    }
    manifest.cameras.set(entry.camera_id, camera);
  }
  return manifest;
}

/** The folder's venue.json; an empty manifest when it is missing or unreadable. Never rejects. */
export async function readVenueManifest(folder: string): Promise<VenueManifest> {
  try {
    const text = await invoke<string>("read_file_text", { filePath: joinPath(folder, "venue.json") });
    return venueManifestFrom(JSON.parse(text));
  } catch {
    return emptyVenueManifest();
  }
}
