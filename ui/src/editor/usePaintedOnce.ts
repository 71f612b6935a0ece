import { useEffect, useState } from "react";

/**
 * Whether the frame in which a view appeared (`shown` turned true) has been
 * painted. A view that appears with thousands of marks behind it makes only
 * what is in sight in that frame, and adds its spare margins (the rows below
 * a table's box, the timeline's stretch beyond its viewport) in a render of
 * their own once the screen shows it. False again while the view is hidden.
 */
export function usePaintedOnce(shown: boolean): boolean {
  const [painted, setPainted] = useState(false);
  if (!shown && painted) setPainted(false);
  useEffect(() => {
    if (!shown || painted) return;
    // A frame callback runs before that frame's paint; a task queued from it runs after.
    let task: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      task = setTimeout(() => setPainted(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (task !== undefined) clearTimeout(task);
    };
  }, [shown, painted]);
  return painted;
}
