// Under WebDriver only, the page's state and its export pipelines are
// reachable from the test's scripts, so the end-to-end tests and the
// benchmarks run the page's own code against real ffmpeg, set up what has no
// screen of its own yet (split recordings, offsets, thousands of marks) and
// read back what the players did. A page a person uses never has them: the
// product's web view never runs under automation.
import { buildNormalizeTarget } from "../model";
import { addVideoFile } from "../media/addVideoFile";
import { runMultiAngleInterleavedPipeline, runPerAnglePipeline, runSingleVideoPipeline } from "../media/export";
import type { PageStores } from "../kit/stores";

declare global {
  interface Window {
    __KESTROVA_AUTOMATION__?: Record<string, unknown>;
  }
}

export function installAutomationHooks(stores: PageStores): void {
  if (typeof navigator === "undefined" || !navigator.webdriver) return;
  window.__KESTROVA_AUTOMATION__ = {
    stores,
    addVideoFile: (path: string) => addVideoFile(path, {}, stores),
    buildNormalizeTarget,
    runSingleVideoPipeline,
    runMultiAngleInterleavedPipeline,
    runPerAnglePipeline,
  };
}
