import { describe, expect, it } from "vitest";
import type { DragDropPayload } from "../bridge/dragDrop";
import { createDropHandler, dropKindOf, type DragTarget } from "./fileDrops";

describe("dropKindOf", () => {
  it.each<[string, DragTarget]>([
    ["/v/比赛 A.mp4", "video"],
    ["/v/CAM.MP4", "video"],
    ["/v/a.MoV", "video"],
    ["/v/a.webm", "video"],
    ["/m/marks.KEST", "marker"],
    ["/m/timeline.json", "marker"],
    ["/m/dots.txt", "marker"],
    ["/v/README", null],
    ["/a.b/c", null],
    ["/v/clip.mp4.part", null],
    ["/v/photo.png", null],
  ])("%s is %s", (path, kind) => {
    expect(dropKindOf(path)).toBe(kind);
  });
});

function setup(exporting = false) {
  const log: string[] = [];
  let target: DragTarget | "unset" = "unset";
  const handle = createDropHandler({
    setDragTarget: (t) => {
      target = t;
    },
    isExporting: () => exporting,
    addVideo: (p) => log.push(`video ${p}`),
    loadMarker: (p) => log.push(`marker ${p}`),
  });
  return { handle, log, target: () => target };
}

const at = { x: 10, y: 20 };

describe("the window's drop handler", () => {
  it.each<[string, DragDropPayload[], DragTarget | "unset"]>([
    ["a mixed selection tints by its first file", [{ type: "enter", paths: ["/v/a.mp4", "/m/b.kest"], position: at }], "video"],
    ["a mark file first tints the mark zone", [{ type: "enter", paths: ["/m/b.KEST", "/v/a.mp4"], position: at }], "marker"],
    ["an unknown first file tints nothing", [{ type: "enter", paths: ["/x/notes", "/v/a.mp4"], position: at }], null],
    ["over without paths keeps the tint", [{ type: "enter", paths: ["/v/a.mp4"], position: at }, { type: "over", position: at }], "video"],
    ["enter without paths changes nothing", [{ type: "enter", paths: [], position: at }], "unset"],
    ["leave clears the tint", [{ type: "enter", paths: ["/v/a.mp4"], position: at }, { type: "leave" }], null],
  ])("%s", (_name, payloads, target) => {
    const s = setup();
    payloads.forEach(s.handle);
    expect(s.target()).toBe(target);
    expect(s.log).toEqual([]);
  });

  it("loads every video and mark file of a drop in order and skips the rest", () => {
    const s = setup();
    s.handle({ type: "enter", paths: ["/v/A.MP4"], position: at });
    s.handle({
      type: "drop",
      paths: ["/v/A.MP4", "/a.b/c", "/m/x.kest", "/v/README", "/v/b.mkv", "/m/y.json"],
      position: at,
    });
    expect(s.target()).toBeNull();
    expect(s.log).toEqual(["video /v/A.MP4", "marker /m/x.kest", "video /v/b.mkv", "marker /m/y.json"]);
  });

  it("ignores a drop while an export runs, but clears the tint", () => {
    const s = setup(true);
    s.handle({ type: "enter", paths: ["/v/a.mp4"], position: at });
    s.handle({ type: "drop", paths: ["/v/a.mp4", "/m/b.kest"], position: at });
    expect(s.target()).toBeNull();
    expect(s.log).toEqual([]);
  });
});
