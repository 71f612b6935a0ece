// The web view's clock moves in whole milliseconds, too coarse for a step of
// a few: a timed step starts on a clock edge, and the part of the last
// millisecond left at its end is read off the spins to the next edge.

/** Spins until the clock moves on; returns the new reading and the spins it took. */
export function nextTick(): [number, number] {
  const t = performance.now();
  let u = t;
  let spins = 0;
  while (u === t) {
    u = performance.now();
    spins++;
  }
  return [u, spins];
}

/** The clock's step and the spins in one whole step, each the median of a few. */
export function calibrate(): { step: number; spins: number } {
  const steps: number[] = [];
  const spins: number[] = [];
  for (let i = 0; i < 9; i++) {
    const [t] = nextTick();
    const [u, k] = nextTick();
    steps.push(u - t);
    spins.push(k);
  }
  const mid = (xs: number[]) => xs.sort((a, b) => a - b)[xs.length >> 1];
  return { step: mid(steps), spins: mid(spins) };
}

/** Milliseconds `act` takes, to a fraction of the clock's step. */
export function timeOnEdges(act: () => void, clock: { step: number; spins: number } = calibrate()): number {
  const [t0] = nextTick();
  act();
  const [t1, spins] = nextTick();
  // t1 is the first edge after the end; the spins to it tell how much of that step was left.
  return Math.max(0, t1 - t0 - (clock.step * Math.min(spins, clock.spins)) / clock.spins);
}
