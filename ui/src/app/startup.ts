// What the page does once per run when it starts.
import { invoke } from "../bridge/native";
import { failureText } from "../model";
import type { Account } from "../account/account";
import type { PageStores } from "../kit/stores";

/** Starts the FFmpeg check and the login restore side by side. */
export function startApplication(stores: PageStores, account: Account): void {
  invoke<string>("check_ffmpeg").then(
    (version) => stores.exportJob.getState().setFfmpegVersion(version),
    (failure) => stores.exportJob.getState().setError({ code: "FFMPEG_NOT_FOUND", message: failureText(failure) }),
  );
  void account.client.restoreSession();
}
