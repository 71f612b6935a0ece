import { Timeline } from "./Timeline";

/** The bottom strip: the timeline over the clip preview. */
export function TimelineStrip() {
  // The clip preview joins under the timeline with the clip table.
  return <Timeline />;
}
