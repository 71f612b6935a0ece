// Reading a mark file from disk through the native side.
import { invoke } from "../../bridge/native";
import type { MarkerData } from "../records/marks";
import { fileExtension } from "../files/pathPieces";
import { isBlank, trimWhiteSpace } from "./jsonReading";
import { EMPTY_FILE, MarkerFormatError, UNKNOWN_FILE } from "./markerFormatError";
import { parseMarkerText } from "./parseMarkerText";

/** The plain text of a mark file; the native side also answers plain files unchanged. */
export function decryptMarkerFile(path: string): Promise<string | null> {
  return invoke<string | null>("decrypt_kest_file", { filePath: path });
}

/**
 * Loads the marks of a file. Rejects with the command's text when reading
 * fails, with the JSON reader's error on a syntax error, and with a
 * MarkerFormatError otherwise.
 */
export async function loadMarkerFile(path: string): Promise<MarkerData> {
  const ext = fileExtension(path);
  const text =
    ext === "kest" || ext === "txt"
      ? await decryptMarkerFile(path)
      : await invoke<string | null>("read_file_text", { filePath: path });
  if (typeof text !== "string" || isBlank(text)) throw new MarkerFormatError(EMPTY_FILE);
  const trimmed = trimWhiteSpace(text);
  if (trimmed[0] !== "{" && trimmed[0] !== "[") throw new MarkerFormatError(UNKNOWN_FILE);
  return parseMarkerText(trimmed);
}
