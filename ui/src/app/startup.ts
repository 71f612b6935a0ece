// What the page does once per run when it starts.
import { invoke } from "../bridge/native";
import { saveCameraOffsetMemory } from "../media/venue/offsetMemory";
import { failureText, setCameraOffsetRecorder } from "../model";
import type { PageStores } from "./stores";

/** Starts the FFmpeg check (and, once the account session exists, the login restore) side by side. */
export function startApplication(stores: PageStores): void {
  // A calibrated offset of an imported camera is kept for its next import at the same venue.
  setCameraOffsetRecorder(saveCameraOffsetMemory);
  invoke<string>("check_ffmpeg").then(
    (version) => stores.exportJob.getState().setFfmpegVersion(version),
    (failure) => stores.exportJob.getState().setError({ code: "FFMPEG_NOT_FOUND", message: failureText(failure) }),
  );
  // HOOK(account session): start restoreSession() here, without awaiting it and ignoring its
  // result, so the login restore runs beside the FFmpeg check.
}
