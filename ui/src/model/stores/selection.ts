/**
 * Toggles one value of a filter selection, where null means everything: from
 * null, everything but the value; a set that ends up holding every available
 * value becomes null again; an empty set is kept (nothing selected).
 */
export function toggleSelection(
  current: ReadonlySet<string> | null | undefined,
  value: string,
  all: readonly string[],
): ReadonlySet<string> | null {
  let next: Set<string>;
  if (current == null) {
    next = new Set(all);
    next.delete(value);
  } else {
    next = new Set(current);
    if (next.has(value)) next.delete(value);
    else next.add(value);
  }
  return next.size === all.length ? null : next;
}
