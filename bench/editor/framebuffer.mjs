// The virtual display's screen as Xvfb keeps it with `-fbdir`: an XWD file
// whose pixels are the framebuffer itself, so reading the file reads what is
// on the screen at that moment. A worker thread reads a rectangle of it over
// and over and notes when it changes (on the epoch's clock in milliseconds)
// and a hash of what it then shows.
import { closeSync, openSync, readSync } from "node:fs";
import { Worker, isMainThread, workerData } from "node:worker_threads";

const HEADER_FIELDS = 25;
const XWD_COLOR_BYTES = 12;

/**
 * Where the pixels of an XWD file start and how they are laid out, from its
 * header (25 32-bit fields, written most significant byte first), e.g.
 * { offset: 3232, width: 1320, height: 840, bytesPerLine: 5280, bytesPerPixel: 4 } for Xvfb's
 * `-screen 0 1320x840x24`.
 */
export function xwdLayout(header) {
  const field = (i) => header.readUInt32BE(4 * i);
  const headerSize = field(0);
  if (header.length < HEADER_FIELDS * 4 || headerSize < HEADER_FIELDS * 4 || field(1) !== 7) {
    throw new Error("not an XWD file of version 7");
  }
  return {
    offset: headerSize + field(19) * XWD_COLOR_BYTES,
    width: field(4),
    height: field(5),
    bytesPerLine: field(12),
    bytesPerPixel: field(11) / 8,
  };
}

/**
 * The rows of `rect` ({x, y, width, height}) read on each pass: every
 * `step`-th, as [byte offset in the file, length] pairs. A change smaller than
 * `step` rows can be missed, which is why the step stays small.
 */
export function sampledRows(layout, rect, step) {
  const rows = [];
  const x = Math.max(0, rect.x);
  const width = Math.min(layout.width, rect.x + rect.width) - x;
  for (let y = Math.max(0, rect.y); y < Math.min(layout.height, rect.y + rect.height); y += step) {
    rows.push([layout.offset + y * layout.bytesPerLine + x * layout.bytesPerPixel, width * layout.bytesPerPixel]);
  }
  return rows;
}

const CAPACITY = 1 << 16;

/** FNV-1a over the bytes, 32 bits: tells one picture from another. */
export function pictureHash(bytes) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 0x01000193);
  return h >>> 0;
}

/**
 * Starts watching `rect` of the XWD file at `path`, a pass every `pauseMs`
 * or so. `changes()` returns each change a pass found, as `{ at, picture }`:
 * when that pass began (ms since the epoch; the change came after the pass
 * before began) and a hash of what the rows read then held. `stop()` ends the
 * worker.
 */
export function watchScreen(path, rect, { step = 8, pauseMs = 2 } = {}) {
  const times = new Float64Array(new SharedArrayBuffer(CAPACITY * 8));
  const pictures = new Uint32Array(new SharedArrayBuffer(CAPACITY * 4));
  const state = new Int32Array(new SharedArrayBuffer(12)); // count, stop, passes
  const worker = new Worker(new URL(import.meta.url), { workerData: { path, rect, step, pauseMs, times, pictures, state } });
  const failed = new Promise((_, reject) => worker.once("error", reject));
  failed.catch(() => {});
  return {
    changes: () => Array.from(times.subarray(0, Atomics.load(state, 0)), (at, i) => ({ at, picture: pictures[i] })),
    passes: () => Atomics.load(state, 2),
    failed,
    async stop() {
      Atomics.store(state, 1, 1);
      await new Promise((r) => worker.once("exit", r));
    },
  };
}

function watch({ path, rect, step, pauseMs, times, pictures, state }) {
  const fd = openSync(path, "r");
  try {
    const header = Buffer.alloc(HEADER_FIELDS * 4);
    readSync(fd, header, 0, header.length, 0);
    const rows = sampledRows(xwdLayout(header), rect, step);
    const size = rows.reduce((n, [, length]) => n + length, 0);
    let last = Buffer.alloc(size);
    let now = Buffer.alloc(size);
    const sleeper = new Int32Array(new SharedArrayBuffer(4));
    for (let pass = 0; Atomics.load(state, 1) === 0; pass++) {
      const at = performance.timeOrigin + performance.now();
      let filled = 0;
      for (const [offset, length] of rows) filled += readSync(fd, now, filled, length, offset);
      if (pass === 0 || !now.equals(last)) {
        const n = Atomics.load(state, 0);
        if (n < CAPACITY) {
          times[n] = at;
          pictures[n] = pictureHash(now);
          Atomics.store(state, 0, n + 1);
        }
      }
      [last, now] = [now, last];
      Atomics.store(state, 2, pass + 1);
      Atomics.wait(sleeper, 0, 0, pauseMs);
    }
  } finally {
    closeSync(fd);
  }
}

if (!isMainThread && workerData?.times) watch(workerData);
