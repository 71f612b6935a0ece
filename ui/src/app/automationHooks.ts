// Under WebDriver only, the export pipelines are reachable from the test's
// scripts, so the end-to-end tests and the export benchmark run the page's
// own code against real ffmpeg. A page a person uses never has them.
import { buildNormalizeTarget } from "../model";
import { runMultiAngleInterleavedPipeline, runPerAnglePipeline, runSingleVideoPipeline } from "../media/export";

declare global {
  interface Window {
    __KESTROVA_AUTOMATION__?: Record<string, unknown>;
  }
}

export function installAutomationHooks(): void {
  if (typeof navigator === "undefined" || !navigator.webdriver) return;
  window.__KESTROVA_AUTOMATION__ = {
    buildNormalizeTarget,
    runSingleVideoPipeline,
    runMultiAngleInterleavedPipeline,
    runPerAnglePipeline,
  };
}
