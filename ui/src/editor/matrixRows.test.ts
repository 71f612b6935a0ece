import { describe, expect, it } from "vitest";
import { buildMultiAnglePlan, type OutputMode } from "../model";
import { dot, marks, video } from "../model/testing/fixtures";
import { isLoopingRow, matrixCell, matrixRows, rowCameraIndex } from "./matrixRows";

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
    expect(rowCameraIndex(row, videos, overrides, active)).toBe(camera);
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
