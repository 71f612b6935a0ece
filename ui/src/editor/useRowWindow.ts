import { useLayoutEffect, useRef, useState, type UIEvent } from "react";
import { usePaintedOnce } from "./usePaintedOnce";

// Used until the stylesheet has been measured (and where there is none, as in tests):
// the stylesheet's row height and a viewport taller than either table's.
const UNMEASURED = { rowHeight: 28, viewport: 600 };
/**
 * Rows rendered beyond each edge, so a quick scroll does not show blank space;
 * a table that has just appeared adds them once its first frame is painted.
 */
const OVERSCAN = 8;

function px(text: string): number | null {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) && n > 0 ? n : null;
}

type Size = typeof UNMEASURED;

/**
 * The stylesheet's sizes by the scroll box's class, once measured: they do not
 * change while the page runs, so a table shown again (new marks loaded) renders
 * its rows once, at the right count, instead of twice.
 */
const measured = new Map<string, Size>();

/**
 * The rows of a long table that the scroll box (of class `boxClass`) shows,
 * with the heights of the rows left out above and below. Rows have the fixed
 * height of the stylesheet's --table-row-height; the box is no taller than
 * its max-height. The rows beyond the box's edges come a frame after the
 * table first has rows.
 */
export function useRowWindow(count: number, boxClass: string) {
  const ref = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [size, setSize] = useState(() => measured.get(boxClass) ?? UNMEASURED);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || measured.has(boxClass)) return;
    const style = getComputedStyle(el);
    const rowHeight = px(style.getPropertyValue("--table-row-height"));
    const viewport = px(style.maxHeight);
    const next = { rowHeight: rowHeight ?? UNMEASURED.rowHeight, viewport: viewport ?? UNMEASURED.viewport };
    // Without a stylesheet (tests) nothing is learnt, and the next table measures again.
    if (rowHeight !== null && viewport !== null) measured.set(boxClass, next);
    setSize((now) => (now.rowHeight === next.rowHeight && now.viewport === next.viewport ? now : next));
  }, [boxClass]);

  const overscan = usePaintedOnce(count > 0) ? OVERSCAN : 0;
  const { rowHeight, viewport } = size;
  const first = Math.min(count, Math.max(0, Math.floor(scrollTop / rowHeight) - overscan));
  const last = Math.min(count, Math.ceil((scrollTop + viewport) / rowHeight) + overscan);
  return {
    ref,
    onScroll: (e: UIEvent<HTMLElement>) => setScrollTop(e.currentTarget.scrollTop),
    first,
    last,
    padTop: first * rowHeight,
    padBottom: (count - last) * rowHeight,
  };
}
