import { useLayoutEffect, useRef, useState, type UIEvent } from "react";

// Used until the stylesheet has been measured (and where there is none, as in tests):
// the stylesheet's row height and a viewport taller than either table's.
const UNMEASURED = { rowHeight: 28, viewport: 600 };
/** Rows rendered beyond each edge, so a quick scroll does not show blank space. */
const OVERSCAN = 8;

function px(text: string): number | null {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/**
 * The rows of a long table that the scroll box shows, with the heights of the
 * rows left out above and below. Rows have the fixed height of the stylesheet's
 * --table-row-height; the box is no taller than its max-height.
 */
export function useRowWindow(count: number) {
  const ref = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [size, setSize] = useState(UNMEASURED);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const style = getComputedStyle(el);
    setSize({
      rowHeight: px(style.getPropertyValue("--table-row-height")) ?? UNMEASURED.rowHeight,
      viewport: px(style.maxHeight) ?? UNMEASURED.viewport,
    });
  }, []);

  const { rowHeight, viewport } = size;
  const first = Math.min(count, Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN));
  const last = Math.min(count, Math.ceil((scrollTop + viewport) / rowHeight) + OVERSCAN);
  return {
    ref,
    onScroll: (e: UIEvent<HTMLElement>) => setScrollTop(e.currentTarget.scrollTop),
    first,
    last,
    padTop: first * rowHeight,
    padBottom: (count - last) * rowHeight,
  };
}
