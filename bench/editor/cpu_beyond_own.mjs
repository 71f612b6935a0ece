// A thread's CPU per input beyond what the measuring itself costs, where the
// two can be told apart. Each block is read twice (inputs that change
// nothing, then the inputs measured), and /proc counts in whole clock ticks,
// so a difference is only known to within two ticks over the block's inputs;
// and the measuring's own cost moves from block to block. A difference within
// either is no evidence of work (nor of less than none), so it is not given
// as a number.

/** The kernel's clock tick for /proc/<pid>/task/<tid>/stat, in milliseconds. */
export const TICK_MS = 10;

/**
 * What one thread did per input beyond the measuring, over the blocks:
 * `blocks` holds, per block, the inputs `n` and the thread's milliseconds per
 * input while measuring (`busy`) and around as many inputs that change
 * nothing (`own`). Returns the per-block differences that stand out (`told`),
 * the count of those that do not, and the median difference with whether it
 * stands out. E.g. blocks of 10 inputs, busy 25 and own 3, own's spread 1 ms:
 * each difference 22 stands out of the noise max(2 * 10 / 10, 1) = 2.
 */
export function beyondOwn(blocks) {
  if (blocks.length === 0) return { told: [], untold: 0, median: null, noise: 0 };
  const owns = blocks.map((b) => b.own);
  const ownSpread = Math.max(...owns) - Math.min(...owns);
  const noiseOf = (b) => Math.max((2 * TICK_MS) / b.n, ownSpread);
  const diffs = blocks.map((b) => ({ diff: b.busy - b.own, noise: noiseOf(b) }));
  const told = diffs.filter((d) => d.diff > d.noise).map((d) => d.diff);
  const mid = median(diffs.map((d) => d.diff));
  const noise = median(diffs.map((d) => d.noise));
  return { told, untold: blocks.length - told.length, median: mid > noise ? mid : null, noise };
}

function median(xs) {
  const s = xs.slice().sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}
