import { useEffect, useRef } from "react";

/**
 * A ref for a panel that must be seen when it appears: the export's progress
 * and result stand under the mode buttons and warnings, below the fold of the
 * right column on a small window. Scrolled into view once, when it shows;
 * the user may scroll away after that.
 */
export function useRevealOnShow<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  useEffect(() => {
    ref.current?.scrollIntoView?.({ block: "nearest" });
  }, []);
  return ref;
}
