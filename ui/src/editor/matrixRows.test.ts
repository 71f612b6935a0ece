import { describe, expect, it } from "vitest";
import { buildMultiAnglePlan, createProjectStore, type OutputMode } from "../model";
import { dot, marks, video } from "../model/testing/fixtures";
import { createMatrixMemo, isLoopingRow, matrixCell, matrixRowList, matrixRows, rowCameraIndex } from "./matrixRows";

// Two cameras, two marks far apart, a third mark only camera A keeps, a fourth beyond B's end.
const m = marks([
  dot("late", 40_000, "射门"),
  dot("early", 10_000, "进球", { endpointId: "ring" }),
  dot("onlyA", 25_000, "犯规"),
  dot("past", 55_000, "射门"),
]);
const A = video("A");
const B = video("B", { selectedActions: new Set(["射门", "进球"]), durationMs: 50_000 });
const videos = [A, B];
const plan = buildMultiAnglePlan(videos, m);
const rowsIn = (mode: OutputMode) => matrixRows(videos, m, plan, mode);

describe("matrixRows", () => {
  it("lists every planned mark in mark time order with each camera's clip", () => {
    const rows = rowsIn("both");
    expect(rows.map((r) => r.dot.id)).toEqual(["early", "onlyA", "late", "past"]);
    expect(rows.map((r) => r.clips.map((c) => c !== undefined))).toEqual([[true, true], [true, false], [true, true], [true, false]]);
    expect(rows.map((r) => r.listedCamera)).toEqual([null, null, null, null]);
  });

  it("in the compilation mode takes the listed camera and override key from the interleaved list's last entry", () => {
    const rows = rowsIn("multi_angle_merged");
    const early = rows.find((r) => r.dot.id === "early")!;
    expect([early.listedCamera, early.overrideKey]).toEqual(["B", "early"]);
    expect(rows.find((r) => r.dot.id === "onlyA")!.listedCamera).toBeNull();
  });

  it("takes the first dot of a merged entry as the override key of every dot it holds", () => {
    const close = marks([dot(1, 10_000), dot(2, 12_000)]);
    const merging = [video("A"), video("B")];
    const rows = matrixRows(merging, close, buildMultiAnglePlan(merging, close), "multi_angle_merged");
    expect(rows.map((r) => [r.dot.id, r.overrideKey, r.listedCamera])).toEqual([[1, "1", "B"], [2, "1", "B"]]);
  });

  it("gives the dots of one id, as files of the older format repeat them, the clips and entry of that id's last holder", () => {
    // Dot 7 twice, far apart: each camera plans two clips holding 7, and the later one stands for both dots.
    const twice = marks([dot(7, 10_000), dot(8, 30_000, "进球"), dot(7, 50_000)]);
    const pair = [video("A"), video("B", { timeOffsetMs: 1_000 })];
    const rows = matrixRows(pair, twice, buildMultiAnglePlan(pair, twice), "multi_angle_merged");
    expect(rows.map((r) => [r.dot.id, r.overrideKey, r.listedCamera, r.clips.map((c) => c?.dotTimeMs)])).toEqual([
      [7, "7", "B", [50_000, 51_000]],
      [8, "8", "B", [30_000, 31_000]],
      [7, "7", "B", [50_000, 51_000]],
    ]);
  });
});

describe("matrixRows kept between re-plans", () => {
  // Marks far apart; the last lies past A's end.
  function project() {
    const store = createProjectStore();
    store.getState().setMarker("/m.json", "m.json", marks([dot(1, 15_000, "射门"), dot(2, 35_000, "犯规"), dot(3, 55_000, "射门"), dot(4, 80_000, "扣篮")]));
    store.getState().addVideo(video("A", { durationMs: 70_000 }));
    store.getState().addVideo(video("B", { durationMs: 90_000 }));
    store.getState().addVideo(video("C", { durationMs: 90_000 }));
    return store;
  }
  const rowsOf = (s: ReturnType<typeof project>, memo = createMatrixMemo()) => {
    const { videos, markerData, multiAnglePlan, outputMode } = s.getState();
    return matrixRows(videos, markerData!, multiAnglePlan!, outputMode, memo);
  };

  it("hands out the same rows again where an edit of one camera left them as they were", () => {
    const s = project();
    const memo = createMatrixMemo();
    const before = rowsOf(s, memo);
    // A plans its clips anew without mark 2; those of marks 1 and 3 come out alike.
    s.getState().toggleVideoAction("A", "犯规");
    const after = rowsOf(s, memo);
    expect(after.map((r) => r.dot.id)).toEqual([1, 2, 3, 4]);
    expect(after[0]).toBe(before[0]);
    expect(after[2]).toBe(before[2]);
    expect(after[3]).toBe(before[3]);
    expect(after[1]).not.toBe(before[1]);
    expect(after[1].excluded).toEqual([true, false, false]);
    expect(after[1].clips[0]).toBeUndefined();
  });

  it("makes a row anew when a camera's selection leaves out a mark it could not hold anyway", () => {
    const s = project();
    const memo = createMatrixMemo();
    const before = rowsOf(s, memo);
    expect(matrixCell(s.getState().videos[0], before[3].dot, before[3].clips[0])).toEqual({ kind: "missing" });
    s.getState().toggleVideoAction("A", "扣篮");
    const after = rowsOf(s, memo);
    expect(after[3]).not.toBe(before[3]);
    expect(after[3].excluded).toEqual([true, false, false]);
    expect(after.slice(0, 3)).toEqual(before.slice(0, 3));
  });

  it("gives the rows that a list made without the memo gives", () => {
    const s = project();
    const memo = createMatrixMemo();
    rowsOf(s, memo);
    s.getState().toggleVideoAction("B", "射门");
    s.getState().setOutputMode("multi_angle_merged");
    expect(rowsOf(s, memo)).toEqual(rowsOf(s));
    const { videos, markerData, multiAnglePlan, outputMode } = s.getState();
    const list = matrixRowList(videos, markerData!, multiAnglePlan!, outputMode, memo);
    expect(list.length).toBe(4);
    expect(list.at(2)).toBe(list.at(2));
  });
});

describe("rowCameraIndex", () => {
  const [early, onlyA] = rowsIn("multi_angle_merged");
  it.each<[string, typeof early, Map<string, string>, string | null, number]>([
    ["the user's choice first", early, new Map([["early", "A"]]), "B", 0],
    ["then the listed camera", early, new Map(), "A", 1],
    ["a choice of a camera no longer listed is passed over", early, new Map([["early", "gone"]]), null, 1],
    ["then the active video when it holds the mark", onlyA, new Map(), "A", 0],
    ["else the first video holding the mark", onlyA, new Map(), "B", 0],
  ])("%s", (_name, row, overrides, active, camera) => {
    expect(rowCameraIndex(row, videos.map((v) => v.id), overrides, active)).toBe(camera);
  });

  it("loops only the row camera's own clip", () => {
    const clip = early.clips[1]!;
    expect(isLoopingRow({ videoId: "B", startMs: clip.startMs, endMs: clip.endMs }, "B", clip)).toBe(true);
    expect(isLoopingRow({ videoId: "A", startMs: clip.startMs, endMs: clip.endMs }, "B", clip)).toBe(false);
    expect(isLoopingRow(null, "B", clip)).toBe(false);
  });
});

describe("matrixCell", () => {
  const clip = { sourceVideoId: "B", sourceDotIds: ["early"], actionType: "进球", startMs: 0, endMs: 12_000, dotTimeMs: 10_000, actionCount: 1 };
  const early = m.dotRecords[1];
  it.each([
    ["excluded by actions", video("B", { selectedActions: new Set(["射门"]) }), clip, { kind: "excluded" }],
    ["excluded by devices", video("B", { selectedEndpoints: new Set(["band"]) }), clip, { kind: "excluded" }],
    ["without a clip", video("B"), undefined, { kind: "missing" }],
    ["a clip", video("B"), clip, { kind: "clip", clip, text: "00:00.0-00:12.0" }],
    ["a clip at 2x", video("B", { playbackSpeed: 2 }), clip, { kind: "clip", clip, text: "00:00.0-00:12.0 → 6.0s" }],
    ["a merged clip", video("B"), { ...clip, sourceDotIds: ["early", "x", "y"] }, { kind: "clip", clip: { ...clip, sourceDotIds: ["early", "x", "y"] }, text: "00:00.0-00:12.0 ×3" }],
  ])("%s", (_name, v, c, cell) => {
    expect(matrixCell(v, early, c)).toEqual(cell);
  });
});
