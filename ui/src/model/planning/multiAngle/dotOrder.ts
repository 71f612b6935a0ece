// Orderings of a dot list that every re-plan asks for and that change only
// when new marks are loaded, so they are kept with the list.
import type { DotId, DotRecord } from "../../records/marks";

export interface DotOrder {
  /** Id -> index of the first dot with that id. */
  firstIndexOf: ReadonlyMap<DotId, number>;
  /** Per dot, the index of the first dot with its id. */
  firstIndex: Int32Array;
  /** Dot indexes by recording time, ties in list order. */
  byTime: Int32Array;
}

const cache = new WeakMap<readonly DotRecord[], DotOrder>();

function computeOrder(dots: readonly DotRecord[]): DotOrder {
  const firstIndexOf = new Map<DotId, number>();
  const firstIndex = new Int32Array(dots.length);
  dots.forEach((d, i) => {
    let first = firstIndexOf.get(d.id);
    if (first === undefined) firstIndexOf.set(d.id, (first = i));
    firstIndex[i] = first;
  });
  // Marks mostly come in time order: then the order is the list's own, without a sort.
  let inOrder = true;
  for (let i = 1; i < dots.length && inOrder; i++) inOrder = !(dots[i - 1].recordingTimeMs > dots[i].recordingTimeMs);
  // Array sort is stable; typed arrays' sort is not required to be.
  const byTime = inOrder
    ? Int32Array.from({ length: dots.length }, (_, i) => i)
    : Int32Array.from(Array.from(dots.keys()).sort((a, b) => dots[a].recordingTimeMs - dots[b].recordingTimeMs));
  return { firstIndexOf, firstIndex, byTime };
}

export function dotOrder(dots: readonly DotRecord[]): DotOrder {
  let order = cache.get(dots);
  if (!order) {
    order = computeOrder(dots);
    cache.set(dots, order);
  }
  return order;
}
