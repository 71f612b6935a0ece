import { describe, expect, it } from "vitest";
import { dot, marks } from "../../model/testing/fixtures";
import type { MarkerData } from "../../model";
import { decideAnchorSemantics, hasLargeOverlap, overlapFailureText } from "./anchor";
import { groupByCamera, type CameraGroup, type VenueFileEntry } from "./cameraGroups";
import { parseFilenameTimestamp } from "./filenameTimestamp";
import { filterSegmentsByMarkerWindow } from "./markerWindow";
import { venueManifestFrom } from "./venueManifest";

// File-name times are local times; pin a zone without daylight saving (UTC+8).
process.env.TZ = "Asia/Shanghai";

const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => Date.UTC(y, mo - 1, d, h - 8, mi, s);
const MIN = 60_000;

const marksAt = (...times: number[]): MarkerData => marks(times.map((t, i) => dot(i, 0, "射门", {}, t)));

describe("parseFilenameTimestamp", () => {
  it.each<[string, number | null]>([
    ["cam1_20240601_153000.mp4", local(2024, 6, 1, 15, 30)],
    ["cam1-20240601-153000.mp4", local(2024, 6, 1, 15, 30)],
    ["VID_2024-06-01-15-30-05.mov", local(2024, 6, 1, 15, 30, 5)],
    ["GH20240601153005.MP4", local(2024, 6, 1, 15, 30, 5)],
    // Only the leftmost match of a pattern counts: a year 1999 there hides the later good one.
    ["19990601_120000_20240601_153000.mp4", null],
    // ... but the later patterns are still tried.
    ["19990601_120000-2024-06-01-15-30-00.mp4", local(2024, 6, 1, 15, 30)],
    ["19990601_120000_x_20240601153000.mp4", local(2024, 6, 1, 15, 30)],
    ["20240431_100000.mp4", local(2024, 5, 1, 10)], // 31 April runs on into May
    ["20240601_240000.mp4", null], // hour 24
    ["20240601_126000.mp4", null],
    ["20241301_100000.mp4", null],
    ["20240600_100000.mp4", null],
    ["21010101_000000.mp4", null],
    ["21000101_000000.mp4", local(2100, 1, 1)],
    ["２０２４0601_153000.mp4", null], // full-width digits are not digits here
    ["GOPR0001.MP4", null],
  ])("%s", (name, ms) => expect(parseFilenameTimestamp(name)).toBe(ms));
});

const entry = (fileName: string, subDir: string | null = null): VenueFileEntry => ({
  path: subDir ? `/v/${subDir}/${fileName}` : `/v/${fileName}`,
  fileName,
  subDir,
});
const names = (groups: CameraGroup[]) => groups.map((g) => [g.cameraId, g.segments.map((s) => s.fileName)]);

describe("groupByCamera", () => {
  it.each<[string, VenueFileEntry[], Array<[string, string[]]>]>([
    ["prefix groups, timed files by time", [entry("cam1_20240601_160000.mp4"), entry("cam1_20240601_153000.mp4")],
      [["cam1", ["cam1_20240601_153000.mp4", "cam1_20240601_160000.mp4"]]]],
    ["sub-folders name the camera whatever the file names", [entry("x_1.mp4", "B"), entry("x_2.mp4", "A")],
      [["A", ["x_2.mp4"]], ["B", ["x_1.mp4"]]]],
    ["a name that begins with its time is grouped by the date digits", [entry("20240601_153000.mp4")],
      [["20240601", ["20240601_153000.mp4"]]]],
    ["a name without separator is its own camera, extension removed", [entry("GOPR0001.MP4"), entry("GOPR0002.m4v")],
      [["GOPR0001", ["GOPR0001.MP4"]], ["GOPR0002", ["GOPR0002.m4v"]]]],
    ["only mp4, mov and m4v count", [entry("venue.json"), entry("a_1.MOV"), entry("a_2.avi"), entry("notes"), entry("mp4")],
      [["a", ["a_1.MOV"]], ["mp4", ["mp4"]]]],
    ["timed before untimed, then by name; the order is total", [
      entry("c_b.mp4"), entry("c_20240601_160000.mp4"), entry("c_a.mp4"), entry("c_x_20240601_153000.mp4"),
    ], [["c", ["c_x_20240601_153000.mp4", "c_20240601_160000.mp4", "c_a.mp4", "c_b.mp4"]]]],
    ["equal times fall back to the name", [entry("c_z_20240601_153000.mp4"), entry("c_a_20240601_153000.mp4")],
      [["c", ["c_a_20240601_153000.mp4", "c_z_20240601_153000.mp4"]]]],
  ])("%s", (_name, entries, expected) => expect(names(groupByCamera(entries))).toEqual(expected));

  it("reads each file's time from its name", () => {
    const [group] = groupByCamera([entry("cam_20240601_153000.mp4"), entry("cam_b.mp4")]);
    expect(group.segments.map((s) => s.startTimeMs)).toEqual([local(2024, 6, 1, 15, 30), null]);
  });
});

describe("filterSegmentsByMarkerWindow", () => {
  // Files every 30 minutes from 12:00 to 17:30.
  const halfHours = Array.from({ length: 12 }, (_, i) => local(2024, 6, 1, 12) + i * 30 * MIN);
  const group = (starts: Array<number | null>): CameraGroup => ({
    cameraId: "c",
    segments: starts.map((t, i) => ({ path: `/v/${i}.mp4`, fileName: `${i}.mp4`, startTimeMs: t })),
  });
  const kept = (g: CameraGroup, marks: MarkerData | null, margin?: number) =>
    filterSegmentsByMarkerWindow(g, marks, margin).map((f) => f.startTimeMs);
  const hhmm = (t: number | null) => new Date(t!).toLocaleTimeString("en-GB", { hour: "2-digit", minute: "2-digit" });

  it("keeps the files from 14:00 to 16:30 for marks from 15:00 to 16:00", () => {
    const marks = marksAt(local(2024, 6, 1, 15), local(2024, 6, 1, 16));
    expect(kept(group(halfHours), marks).map(hhmm)).toEqual(["14:00", "14:30", "15:00", "15:30", "16:00", "16:30"]);
  });

  it.each<[string, MarkerData | null, Array<number | null>]>([
    ["no marks", null, halfHours],
    ["no dots", marksAt(), halfHours],
    ["no dot time that converts", { ...marksAt(local(2024, 6, 1, 15)), dotRecords: [{ id: 1, action: "a", timestamp: "soon", recordingTimeMs: 0 }] }, halfHours],
    ["a file without a name time", marksAt(local(2024, 6, 1, 15)), [...halfHours.slice(0, 3), null]],
  ])("keeps every file with %s", (_name, marks, starts) => {
    expect(kept(group(starts), marks)).toEqual(starts);
  });

  it("keeps nothing when every file lies far from the marks, and takes the margin", () => {
    // The last file runs on without limit, so only marks before every file leave nothing.
    expect(kept(group(halfHours), marksAt(local(2024, 6, 1, 9)))).toEqual([]);
    expect(kept(group(halfHours), marksAt(local(2024, 6, 2, 15))).map(hhmm)).toEqual(["17:30"]);
    expect(kept(group(halfHours), marksAt(local(2024, 6, 1, 15, 10)), 0).map(hhmm)).toEqual(["15:00"]);
  });
});

describe("decideAnchorSemantics", () => {
  const T = local(2024, 6, 1, 15);
  const seg = (creationTimeMs: number | null, durationMs = 10 * MIN) => ({ path: "/v/x.mp4", durationMs, creationTimeMs });

  it.each<[string, number, string | null]>([
    ["gap -2000 passes (lower bound included)", -2_000, "chain"],
    ["gap -2001 breaks", -2_001, null],
    ["gap +60000 passes (upper bound included)", 60_000, "chain"],
    ["gap +60001 breaks", 60_001, null],
  ])("under start: %s", (_name, gap, confidence) => {
    // First file 10 min, second 30 min: the end reading then never chains.
    const segments = [seg(T, 10 * MIN), seg(T + 10 * MIN + gap, 30 * MIN)];
    const d = decideAnchorSemantics(segments, null);
    expect(d?.confidence ?? null).toBe(confidence);
    if (d) expect(d.startTimesMs).toEqual([T, T + 10 * MIN + gap]);
  });

  it("reads creation times as ends when only that chains", () => {
    // Created at their ends: 15:10 and 15:40 for files of 10 and 30 minutes.
    const d = decideAnchorSemantics([seg(T + 10 * MIN, 10 * MIN), seg(T + 40 * MIN, 30 * MIN)], null);
    expect(d).toEqual({ startTimesMs: [T, T + 10 * MIN], confidence: "chain" });
  });

  it("lets the marks choose when both readings chain, and assumes the end on a tie", () => {
    const both = [seg(T), seg(T + 10 * MIN)];
    expect(decideAnchorSemantics(both, null)).toEqual({ startTimesMs: [T - 10 * MIN, T], confidence: "assumed_end" });
    // A mark at 15:19:30 lies in the start reading's window (to 15:21) but not the end reading's (to 15:11).
    expect(decideAnchorSemantics(both, marksAt(T + 19.5 * MIN))).toEqual({ startTimesMs: [T, T + 10 * MIN], confidence: "marker_window" });
    expect(decideAnchorSemantics(both, marksAt(T - 10.5 * MIN))).toEqual({ startTimesMs: [T - 10 * MIN, T], confidence: "marker_window" });
  });

  it("gives no decision without every creation time", () => {
    expect(decideAnchorSemantics([seg(T), seg(null)], null)).toBeNull();
  });
});

describe("overlap", () => {
  it.each<[string, Array<[number, number]>, boolean]>([
    ["end to end", [[0, 10_000], [10_000, 5_000]], false],
    ["2 s of overlap is a hand-over", [[0, 10_000], [8_000, 5_000]], false],
    ["more than 2 s overlap", [[0, 10_000], [7_999, 5_000]], true],
    ["judged in start order", [[7_000, 5_000], [0, 10_000]], true],
  ])("%s", (_name, intervals, expected) => {
    expect(hasLargeOverlap(intervals.map(([startMs, durationMs]) => ({ startMs, durationMs })))).toBe(expected);
  });

  it("names the number of files first", () => {
    expect(overlapFailureText(2)).toMatch(/^2 个分段的拍摄时间大幅重叠——/);
  });
});

describe("venueManifestFrom", () => {
  it("takes only keys of their stated type; a later camera entry replaces an earlier one", () => {
    const m = venueManifestFrom({
      venue_name: "东区1号场",
      timezone: "Asia/Shanghai",
      cameras: [
        { camera_id: "A", label: "北侧", clock_offset_ms: 1500 },
        { camera_id: "B", label: 7, clock_offset_ms: "1500" },
        { camera_id: "", label: "empty id" },
        { label: "no id" },
        "A",
        { camera_id: "__proto__", label: "proto" },
        { camera_id: "C", clock_offset_ms: 100 },
        { camera_id: "C", clock_offset_ms: 200 },
      ],
    });
    expect(m.venueName).toBe("东区1号场");
    expect([...m.cameras]).toEqual([
      ["A", { label: "北侧", clockOffsetMs: 1500 }],
      ["B", {}],
      ["__proto__", { label: "proto" }],
      ["C", { clockOffsetMs: 200 }],
    ]);
  });

  it.each<[string, string]>([
    ["a non-finite offset", '{"cameras":[{"camera_id":"A","clock_offset_ms":1e400}]}'],
    ["a non-object document", "[1,2]"],
    ["a null document", "null"],
  ])("ignores %s", (_name, text) => {
    const m = venueManifestFrom(JSON.parse(text));
    expect(m.venueName).toBeUndefined();
    expect(m.cameras.get("A")?.clockOffsetMs).toBeUndefined();
  });
});
