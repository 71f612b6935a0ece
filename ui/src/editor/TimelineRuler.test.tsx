// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, expect, it } from "vitest";
import { buildTimelineGeometry } from "./timelineGeometry";
import { TimelineRuler } from "./TimelineRuler";

afterEach(cleanup);

// The page's engine draws the ruler; here a stand-in context records the labels.
let labels: { text: string; x: number }[] = [];
/** The kinds of context asked of the page's canvases. */
let asked: string[] = [];
/** What the page's canvases were handed to show, and every font set on them. */
let shown: unknown[] = [];
let pageFonts: string[] = [];
const noop = () => {};
const context = {
  setTransform: noop, clearRect: noop, beginPath: noop, moveTo: noop, lineTo: noop, stroke: noop,
  fillText: (text: string, x: number) => labels.push({ text, x }),
  measureText: (text: string) => ({ width: 6 * text.length }),
};
/** The page's canvases' context: the context above, which also records pictures drawn onto it and fonts set. */
const pageContext = Object.create(context, {
  drawImage: { value: (picture: { picture: () => string }, x: number, y: number) => shown.push({ picture: picture.picture(), x, y }) },
  font: { set: (font: string) => pageFonts.push(font) },
});
const realGetContext = HTMLCanvasElement.prototype.getContext;
beforeAll(() => {
  HTMLCanvasElement.prototype.getContext = ((kind: string) => {
    asked.push(kind);
    return kind === "2d" ? pageContext : null;
  }) as unknown as typeof realGetContext;
});
afterAll(() => {
  HTMLCanvasElement.prototype.getContext = realGetContext;
});

// One camera that started 3 s before the marks: the axis begins at -3 s, ticks every 5 s at 20 px/s.
const geometry = buildTimelineGeometry([{ timeOffsetMs: 3000, durationMs: 46_000 }], 0, 20);

it.each([
  { scrollLeft: 0, first: { text: "00:00.0", x: 63 } },
  { scrollLeft: 70, first: { text: "00:05.0", x: 93 } },
  { scrollLeft: 160, first: { text: "00:05.0", x: 3 } },
])("labels only ticks inside the view (scrolled $scrollLeft px)", ({ scrollLeft, first }) => {
  labels = [];
  render(<TimelineRuler geometry={geometry} scrollLeft={scrollLeft} viewportW={400} />);
  expect(labels[0]).toEqual(first);
  expect(labels.every((label) => label.x >= 0)).toBe(true);
});

it("draws apart from the page where it can, and hands the page's canvas the finished picture", () => {
  // Setting a font on a canvas of the page would bring the page's styles up to date first.
  class Apart {
    width = 0;
    height = 0;
    getContext = () => context;
    picture = () => `${this.width}x${this.height}`;
  }
  const real = Object.getOwnPropertyDescriptor(globalThis, "OffscreenCanvas");
  Object.defineProperty(globalThis, "OffscreenCanvas", { configurable: true, writable: true, value: Apart });
  try {
    labels = [];
    asked = [];
    shown = [];
    pageFonts = [];
    render(<TimelineRuler geometry={geometry} scrollLeft={0} viewportW={400} />);
    expect(labels[0]).toEqual({ text: "00:00.0", x: 63 });
    expect(asked).toEqual(["2d"]);
    expect(pageFonts).toEqual([]);
    expect(shown).toEqual([{ picture: `${400 * (window.devicePixelRatio || 1)}x${24 * (window.devicePixelRatio || 1)}`, x: 0, y: 0 }]);
  } finally {
    if (real) Object.defineProperty(globalThis, "OffscreenCanvas", real);
    else delete (globalThis as { OffscreenCanvas?: unknown }).OffscreenCanvas;
  }
});

it("leaves out a label that the end of the tracks would cut", () => {
  // 20 s from the axis' start fill 400 px of a 600 px view: the tick at the end has no room for its label.
  const short = buildTimelineGeometry([{ timeOffsetMs: 0, durationMs: 20_000 }], 0, 20);
  labels = [];
  render(<TimelineRuler geometry={short} scrollLeft={0} viewportW={600} />);
  expect(labels.map((label) => label.text)).toEqual(["00:00.0", "00:05.0", "00:10.0", "00:15.0"]);
});
