// Names of the files an export writes.

/** Longest file name, in UTF-8 bytes, that we produce: file systems refuse 255 and more. */
export const MAX_FILE_NAME_BYTES = 254;

/**
 * Makes an action name safe for a file name: every UTF-16 unit other than
 * A-Z, a-z, 0-9 and U+4E00..U+9FFF becomes "_" (an astral character gives "__").
 */
export function sanitizeActionName(action: string): string {
  return action.replace(/[^A-Za-z0-9\u4e00-\u9fff]/g, "_");
}

function utf8Length(s: string): number {
  return new TextEncoder().encode(s).length;
}

/**
 * prefix + sanitised action + suffix, the action cut short so that the whole
 * name stays within MAX_FILE_NAME_BYTES. A long action name would otherwise
 * make every clip of it fail with "File name too long".
 */
export function fileNameWithAction(prefix: string, action: string, suffix: string): string {
  const safe = sanitizeActionName(action);
  let budget = MAX_FILE_NAME_BYTES - utf8Length(prefix) - utf8Length(suffix);
  let kept = "";
  // Sanitised text holds only BMP characters, so a code unit is a character.
  for (const ch of safe) {
    const size = ch.charCodeAt(0) < 0x80 ? 1 : 3;
    if (size > budget) break;
    budget -= size;
    kept += ch;
  }
  return prefix + kept + suffix;
}

/** clip_{index}_{now}_{action}.mp4 */
export function clipFileName(index: number, action: string): string {
  return fileNameWithAction(`clip_${index}_${Date.now()}_`, action, ".mp4");
}

/** highlight_merged_{now}.mp4 */
export function mergedFileName(): string {
  return `highlight_merged_${Date.now()}.mp4`;
}
