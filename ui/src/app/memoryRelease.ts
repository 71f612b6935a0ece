// A project whose videos have all been removed no longer needs what their
// players used, yet the web view's heaps keep most of the pages its decoders
// freed: nothing in WebKit gives them back while the machine has memory to
// spare. A person who empties the project expects the memory to come back,
// so once the last video is gone the page asks the host, once, to give back
// what the web view and the host no longer use.
import { invoke } from "../bridge/native";
import type { PageStores } from "../kit/stores";

/** The host service that gives back free memory; it is not one of the native commands. */
export const RELEASE_MEMORY = "release_memory";

/**
 * How long the project stays empty before the release: the removed players'
 * pipelines end on threads of their own, and a person emptying a project
 * one card at a time should not cause a release per card.
 */
export const RELEASE_DELAY_MS = 3_000;

/**
 * Watches the project: after it becomes empty of videos, and has stayed so
 * for `delayMs`, calls the release once. Never while an export runs or the
 * player plays: then it waits for both to stop. A video added meanwhile
 * calls it off. Returns the function that stops watching.
 */
export function watchForEmptyProject(stores: PageStores, delayMs: number = RELEASE_DELAY_MS): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let due = false;

  const empty = () => stores.project.getState().videos.length === 0;
  const busy = () => stores.exportJob.getState().status === "processing" || stores.editor.getState().isPlaying;

  const release = () => {
    if (!due || !empty() || busy()) return;
    due = false;
    // Nothing to tell the person when it fails: the page works as before.
    invoke(RELEASE_MEMORY).catch(() => {});
  };

  const stopProject = stores.project.subscribe((now, before) => {
    if (now.videos.length > 0) {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      due = false;
    } else if (before.videos.length > 0) {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        due = true;
        release();
      }, delayMs);
    }
  });
  const stopExport = stores.exportJob.subscribe(release);
  const stopEditor = stores.editor.subscribe(release);

  return () => {
    if (timer !== null) clearTimeout(timer);
    stopProject();
    stopExport();
    stopEditor();
  };
}
