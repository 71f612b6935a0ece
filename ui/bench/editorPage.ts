// The editor benchmark's side inside the app's page: it drives the page's own
// stores and screen (reached through the automation hooks, which exist only
// under WebDriver) and times one input at a time. bench/editor/run.mjs
// bundles this file and injects it into the real app.
import type { PageStores } from "../src/kit/stores";
import { planProject } from "../src/model/planning/planProject";
import type { MarkerData } from "../src/model/records/marks";
import { timeOnEdges } from "./clockEdge";
import { gameMarks } from "./gameProject";

export interface Timing {
  /** The input's own handler, the store action included. */
  action: number;
  /** Until React has rendered and committed what the input changed: the script of that frame. */
  script: number;
  /** Style and layout of what was committed, forced right after the commit and timed there. */
  layout: number;
  /**
   * Until the first frame that shows the change has been painted: the frame
   * that carries the commit (for a load, the editor with what is in view).
   */
  painted: number;
  /**
   * Whether that mark was held back by the page's own work after the first
   * frame (its script ran on until the next frame could begin), so that the
   * screen may have shown the first frame before the mark.
   */
  held: boolean;
  /** Until the last change the input brought (the parts a view adds after its first paint) has been painted. */
  settled: number;
  /** The input's time on the epoch's clock (ms), to set the timing beside what is seen from outside the page. */
  at: number;
}

function stores(): PageStores {
  const hooks = window.__KESTROVA_AUTOMATION__;
  if (!hooks) throw new Error("the page has no automation hooks");
  return hooks.stores as PageStores;
}

/** The next animation frame's time: when WebKit began that frame's rendering update. */
const frame = () => new Promise<number>((r) => requestAnimationFrame(r));
const task = () => new Promise<void>((r) => setTimeout(r, 0));

/** Frames without a change to the page after which the input is taken to have brought all it brings. */
const QUIET_FRAMES = 3;
const SETTLE_LIMIT_MS = 5_000;
/** A frame at the display's 60 Hz: longer than the longest wait for a frame to begin once nothing holds it. */
const FRAME_MS = 17;

/**
 * Whether the page's own script held back the frame that began at `next`:
 * `beats` are the times of tasks queued one after another (a few ms apart
 * while the page is free) from the end of the frame before; a stretch without
 * one longer than a frame that ends less than a frame before `next` means the
 * frame waited for that script, not for the compositor. E.g. beats 0, 4, 8,
 * 150 and next 152: held; beats every 4 ms up to next: not held.
 */
export function heldByPage(beats: readonly number[], next: number): boolean {
  const points = [...beats.filter((b) => b < next), next];
  for (let i = 1; i < points.length; i++) {
    if (points[i] - points[i - 1] > FRAME_MS && next - points[i] < FRAME_MS) return true;
  }
  return false;
}

/**
 * Beats: the times of tasks run one after another from the end of the next
 * frame's rendering update until `stop` returns them. Called before the
 * input, so its frame callback runs before those the page requests while
 * committing the input, and the task it queues runs before those the page
 * queues from its own.
 */
function beatsAfterFrame(): { stop: () => number[] } {
  const beats: number[] = [];
  let running = true;
  const beat = () => {
    if (!running) return;
    beats.push(performance.now());
    setTimeout(beat, 0);
  };
  requestAnimationFrame(() => setTimeout(beat, 0));
  return {
    stop: () => {
      running = false;
      return beats;
    },
  };
}

/**
 * When the first frame after a commit, and the frame with the last change the
 * input brought, have been painted; called right after the commit, with the
 * beats begun before it. A frame callback runs at the start of a rendering
 * update, before that frame's paint, so a change is on the screen once the
 * frame after the one that carries it begins: WebKitGTK's compositor lets the
 * next frame begin only once it has drawn the last. Changes made between two
 * frame callbacks are carried by the later frame, so what a view adds once
 * its first frame is painted (the rows below a table's box) comes in a later
 * frame, which is the last change painted, not the first. That later render
 * runs on the page between the two frames and can hold the second back after
 * the compositor has drawn the first; the beats tell when it did. Frames are
 * watched until QUIET_FRAMES pass without a change to the document. Read from
 * the screen (bench/editor/screen_check.mjs), a chip toggle and a load show
 * 5-15 ms after the first mark; the editor emptied of its marks, though,
 * reaches it well after its next frames have begun, which is why a load is
 * timed only once that has been drawn.
 */
async function paintedFrames(
  beats: ReturnType<typeof beatsAfterFrame>,
): Promise<{ painted: number; settled: number; held: boolean }> {
  let changed = true; // the commit itself
  const observer = new MutationObserver(() => (changed = true));
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  try {
    const begun = performance.now();
    let painted = Number.NaN;
    let settled = Number.NaN;
    let held = false;
    let unpainted = false;
    for (let frames = 1, quiet = 0; quiet < QUIET_FRAMES; frames++) {
      const at = await frame();
      if (at - begun > SETTLE_LIMIT_MS) throw new Error("the page kept changing after the input");
      if (frames === 2) {
        painted = at;
        held = heldByPage(beats.stop(), at);
      }
      if (changed) {
        changed = false;
        unpainted = true;
        quiet = 0;
      } else if (unpainted) {
        unpainted = false;
        settled = at;
      } else {
        quiet++;
      }
    }
    return { painted, settled, held };
  } finally {
    beats.stop();
    observer.disconnect();
  }
}

/**
 * Times `act` from a fresh task after the screen has settled: from the
 * input's time, the time stamp of the event act dispatches and returns (its
 * creation, on this clock), else the call of act.
 * React renders a store change in a microtask queued while the change
 * notifies it, so the microtask queued after `act` returns runs once that
 * render is committed. Reading the layout there makes WebKit update style and
 * layout at once, which the frame would otherwise do before its paint: the
 * same work, moved where it can be timed.
 */
async function timed(act: () => number | void, done: () => boolean): Promise<Timing> {
  await frame();
  await frame();
  await task();
  const t0 = performance.now();
  const beats = beatsAfterFrame();
  const eventAt = act();
  const t1 = performance.now();
  await new Promise<void>((r) => queueMicrotask(r));
  const t2 = performance.now();
  void document.documentElement.getBoundingClientRect();
  const t3 = performance.now();
  if (!done()) throw new Error("the screen did not show the change when its render ended");
  const start = typeof eventAt === "number" && eventAt >= t0 - 1000 && eventAt <= t1 ? eventAt : t0;
  const { painted, settled, held } = await paintedFrames(beats);
  return {
    action: t1 - start,
    script: t2 - start,
    layout: t3 - t2,
    painted: painted - start,
    held,
    settled: settled - start,
    at: performance.timeOrigin + start,
  };
}

/** The same waits and readings around an input that changes nothing: what the measuring itself costs. */
export async function timeNothing(): Promise<Timing> {
  return timed(
    () => undefined,
    () => true,
  );
}

const marksByCount = new Map<number, MarkerData>();

/** The benchmark game of n marks (the same one the Node benchmarks use), made once. */
export function marks(n: number): MarkerData {
  let m = marksByCount.get(n);
  if (!m) marksByCount.set(n, (m = gameMarks(n)));
  return m;
}

/** The last mark's time, so the caller can make videos that cover the game. */
export function lastMarkMs(n: number): number {
  const dots = marks(n).dotRecords;
  return dots[dots.length - 1].recordingTimeMs;
}

/** A fresh copy, as a file read again gives: nothing of the last load can be recognised by identity. */
function copyOf(m: MarkerData): MarkerData {
  return structuredClone(m);
}

/** Loads n marks into the project without timing (the state a measurement starts from). */
export function load(n: number): void {
  stores().project.getState().setMarker("/bench/game.json", "game.json", copyOf(marks(n)));
}

/** The project back to no marks, as before a mark file was ever loaded. */
export function unload(): void {
  stores().project.setState({
    markerPath: null,
    markerFileName: null,
    markerData: null,
    availableActions: [],
    availableEndpoints: [],
    segments: [],
    multiAnglePlan: null,
    readiness: "idle",
  });
}

const matrixShown = () => document.querySelector(".matrix tbody tr:not([aria-hidden])") !== null;

/**
 * Loading n marks into the project of videos with none: the clip preview, the
 * matrix and the timeline appear. The caller empties the project (`unload`)
 * and lets the app draw that first: the emptied editor reaches the screen
 * well after its frames have begun, and a load timed meanwhile would share
 * the cores with that drawing.
 */
export async function timeFirstLoad(n: number): Promise<Timing> {
  if (stores().project.getState().markerData !== null) {
    throw new Error("the project still has marks: unload them first");
  }
  const m = copyOf(marks(n));
  return timed(() => stores().project.getState().setMarker("/bench/game.json", "game.json", m), matrixShown);
}

/** The same n marks loaded again, as a fresh copy: every camera re-plans and every panel redraws. */
export async function timeReload(n: number): Promise<Timing> {
  const m = copyOf(marks(n));
  return timed(() => stores().project.getState().setMarker("/bench/game.json", "game.json", m), () => stores().project.getState().markerData === m && matrixShown());
}

/**
 * The re-plan a load of n marks runs, alone: a fresh copy planned for the
 * project's cameras (their selections cleared, as a load clears them) outside
 * the store, its subscribers and React. Beside the load's handler it tells
 * how much of the handler is planning. Milliseconds, to a fraction of the
 * clock's step.
 */
export async function timePlanning(n: number): Promise<number> {
  const s = stores().project.getState();
  const videos = s.videos.map((v) => ({ ...v, selectedActions: null, selectedEndpoints: null }));
  const m = copyOf(marks(n));
  await frame();
  await frame();
  await task();
  return timeOnEdges(() => planProject(videos, m, s.outputMode));
}

/** The first card's action chips, opened when they are folded. */
function actionChip(action: string): HTMLButtonElement {
  const find = () =>
    [...document.querySelectorAll<HTMLButtonElement>('.video-card:first-child [aria-label="动作筛选"] button')].find((b) =>
      b.textContent?.startsWith(`${action} (`),
    );
  let chip = find();
  if (!chip) {
    const row = document.querySelector<HTMLButtonElement>(".video-card:first-child .video-card-filter .filter-row");
    if (!row) throw new Error("the first card has no action filter row");
    row.click();
    chip = find();
  }
  if (!chip) throw new Error(`no chip for ${action}`);
  return chip;
}

/** One click on the first camera's chip of `action`, off or on again. */
export async function timeChipToggle(action: string): Promise<Timing> {
  const chip = actionChip(action);
  const before = chip.dataset.selected;
  return timed(
    () => {
      const click = new MouseEvent("click", { bubbles: true, cancelable: true, view: window });
      chip.dispatchEvent(click);
      return click.timeStamp;
    },
    () => chip.isConnected && chip.dataset.selected !== before,
  );
}

/** What the screen holds, to tell that the measured screen is the whole editor. */
export function census(): { elements: number; matrixRows: number; clipBlocks: number; videos: number; clips: number } {
  const s = stores().project.getState();
  return {
    elements: document.getElementsByTagName("*").length,
    matrixRows: document.querySelectorAll(".matrix tbody tr:not([aria-hidden])").length,
    clipBlocks: document.querySelectorAll('[data-testid="clip-block"]').length,
    videos: s.videos.length,
    clips: s.segments.length,
  };
}
