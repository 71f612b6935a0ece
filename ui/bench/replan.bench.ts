// Re-plan cost of a four-camera project after one setting change, the work
// done on every accepted keystroke of the video card. The same project runs in
// the app's web view through bench/replan/run.mjs.
import { bench, describe } from "vitest";
import { marksReloaded, preSecondsToggle, project } from "./replanProject";

describe("re-plan after one pre-seconds change, 4 cameras", () => {
  for (const n of [500, 2_000, 8_000]) {
    bench(`${n} marks`, preSecondsToggle(project(n)), { time: 3_000, warmupTime: 500 });
  }
});

describe("re-plan after the marks are loaded again, 4 cameras", () => {
  for (const n of [2_000, 8_000]) {
    bench(`${n} marks`, marksReloaded(project(n)), { time: 3_000, warmupTime: 500 });
  }
});
