import { describe, expect, it } from "vitest";
import { createProjectStore } from "../model";
import { dot, marks, video } from "../model/testing/fixtures";
import { clipsByVideo } from "./cameraClips";

/** Three cameras over marks far enough apart that every mark is a clip of its own. */
function project() {
  const store = createProjectStore();
  store.getState().setMarker("/m.json", "m.json", marks([dot(1, 15_000, "射门"), dot(2, 35_000, "犯规"), dot(3, 55_000, "射门")]));
  for (const id of ["A", "B", "C"]) store.getState().addVideo(video(id, { durationMs: 70_000 }));
  return store;
}

type Split = (s: ReturnType<typeof project>, previous?: ReturnType<typeof clipsByVideo>) => ReturnType<typeof clipsByVideo>;

describe.each<[string, Split]>([
  ["split from the project's clips", (s, previous) => clipsByVideo(s.getState().videos, s.getState().segments, previous)],
  [
    "taken from the plan's lists",
    (s, previous) => clipsByVideo(s.getState().videos, s.getState().segments, previous, s.getState().multiAnglePlan!.segmentsByVideo),
  ],
])("clipsByVideo, %s", (_way, split) => {
  it("splits the planned clips by video, in plan order, with an empty list for a video without clips", () => {
    const s = project();
    s.getState().toggleVideoAction("C", "射门");
    s.getState().toggleVideoAction("C", "犯规");
    const byVideo = split(s);
    expect([...byVideo.keys()]).toEqual(["A", "B", "C"]);
    expect(byVideo.get("A")!.map((c) => c.sourceDotIds)).toEqual([[1], [2], [3]]);
    expect(byVideo.get("C")).toEqual([]);
  });

  it("keeps the list of a camera an edit left alone, and makes a new one for the camera it changed", () => {
    const s = project();
    const before = split(s);
    s.getState().toggleVideoAction("B", "犯规");
    const after = split(s, before);
    expect(after.get("A")).toBe(before.get("A"));
    expect(after.get("C")).toBe(before.get("C"));
    expect(after.get("B")).not.toBe(before.get("B"));
    expect(after.get("B")!.map((c) => c.sourceDotIds)).toEqual([[1], [3]]);
  });

  it("makes a new list when the clips change though their number stays", () => {
    const s = project();
    const before = split(s);
    s.getState().updateVideoClipSettings("A", { preSeconds: 4 });
    const after = split(s, before);
    expect(after.get("A")).not.toBe(before.get("A"));
    expect(after.get("A")!.map((c) => c.startMs)).toEqual([11_000, 31_000, 51_000]);
  });
});
