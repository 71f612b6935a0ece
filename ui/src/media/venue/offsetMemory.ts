// A camera's calibrated offset, remembered per venue in the web view's local storage.

function memoryKey(cameraId: string, venueName: string | null | undefined): string {
  return `venue_offset:${venueName ?? "default"}:${cameraId}`;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The remembered offset in milliseconds, or null when none or no number is stored. */
export function loadCameraOffsetMemory(cameraId: string, venueName?: string | null): number | null {
  let text: string | null = null;
  try {
    text = storage()?.getItem(memoryKey(cameraId, venueName)) ?? null;
  } catch {
    return null;
  }
  if (text === null || text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

export function saveCameraOffsetMemory(cameraId: string, offsetMs: number, venueName?: string | null): void {
  storage()?.setItem(memoryKey(cameraId, venueName), String(offsetMs));
}
