import { describe, expect, it, vi } from "vitest";
import type { MarkerData } from "../records/marks";
import type { VideoSource } from "../records/video";
import { BASE_MS, dot, marks, video } from "../testing/fixtures";
import { createProjectAndEditor } from "./coordination";
import type { CameraOffsetRecorder, ProjectState } from "./projectStore";
import { toggleSelection } from "./selection";

function setup(videos: VideoSource[], m: MarkerData | null = null, rememberCameraOffset?: CameraOffsetRecorder) {
  const { project, editor } = createProjectAndEditor({ rememberCameraOffset });
  if (m) project.getState().setMarker("/m/game.json", "game.json", m);
  for (const v of videos) project.getState().addVideo(v);
  return { editor, project, p: () => project.getState(), e: () => editor.getState() };
}

const anchored = (id: string, fields: Partial<VideoSource> = {}) => video(id, { creationTimeMs: BASE_MS, ...fields });

describe("toggleSelection", () => {
  const all = ["a", "b", "c"];
  it.each<[ReadonlySet<string> | null, string, string[] | null]>([
    [null, "a", ["b", "c"]],
    [new Set(["b", "c"]), "a", null],
    [new Set(["a"]), "a", []],
    [new Set(["a"]), "b", ["a", "b"]],
  ])("%j toggling %s gives %j", (current, value, expected) => {
    const out = toggleSelection(current, value, all);
    expect(out === null ? null : [...out].sort()).toEqual(expected);
  });
});

describe("ProjectStore", () => {
  const m = marks([dot("s", 10_000, "射门"), dot("g", 30_000, "进球"), dot("f", 50_000, "犯规")]);

  it("toggles a video's actions and plans only what is selected", () => {
    const { p } = setup([anchored("A")], m);
    p().toggleVideoAction("A", "射门");
    expect([...p().videos[0].selectedActions!].sort()).toEqual(["犯规", "进球"].sort());
    expect(p().segments.map((c) => c.sourceDotIds[0])).toEqual(["g", "f"]);
    p().toggleVideoAction("A", "射门");
    expect(p().videos[0].selectedActions).toBeNull();
    for (const action of ["射门", "进球"]) p().toggleVideoAction("A", action);
    p().toggleVideoAction("A", "犯规");
    expect(p().videos[0].selectedActions?.size).toBe(0);
    expect([p().segments.length, p().readiness]).toEqual([0, "idle"]);
    p().selectAllVideoActions("A");
    expect([p().segments.length, p().readiness]).toEqual([3, "ready"]);
  });

  it("keeps a trim while its first dot starts a clip, even with new bounds, and drops it otherwise", () => {
    const close = marks([
      dot("s1", 95_000, "射门", { endpointId: "r1" }),
      dot("mid", 101_000, "射门", { endpointId: "r3" }),
      dot("s2", 108_000, "射门", { endpointId: "r2" }),
      dot("g", 103_000, "进球", { endpointId: "r1" }),
    ]);
    const { p, e } = setup([anchored("A", { durationMs: 600_000 })], close);
    p().toggleVideoEndpoint("A", "r3");
    p().toggleVideoAction("A", "进球");
    expect(p().segments.map((c) => [c.sourceDotIds, c.startMs, c.endMs])).toEqual([[["s1"], 85_000, 97_000], [["s2"], 98_000, 110_000]]);
    e().setSegmentOverride("A:s1", { startMs: 86_000, endMs: 96_000 });
    e().setSegmentOverride("A:s2", { startMs: 99_000, endMs: 109_000 });

    p().toggleVideoAction("A", "进球"); // the goal cuts into both clips: new bounds, same first dots
    expect(p().segments.map((c) => [c.sourceDotIds[0], c.startMs, c.endMs])).toEqual([
      ["s1", 85_000, 95_000], ["g", 95_000, 101_500], ["s2", 101_500, 110_000],
    ]);
    expect([...e().segmentOverrides.keys()]).toEqual(["A:s1", "A:s2"]);

    p().toggleVideoAction("A", "进球");
    p().selectAllVideoEndpoints("A"); // mid joins s1 and s2 into one clip: s2 is no longer first
    expect(p().segments.map((c) => c.sourceDotIds)).toEqual([["s1", "mid", "s2"]]);
    expect([...e().segmentOverrides.keys()]).toEqual(["A:s1"]);
  });

  it("matches trims of videos whose ids hold a colon, and of numeric dot ids", () => {
    const { p, e } = setup([anchored("cam:1"), anchored("cam")], marks([dot(5, 5_000), dot("x:7", 7_000, "进球")]));
    for (const key of ["cam:1:5", "cam:x:7", "cam:1:x:7", "cam:6", "cam:1:7"]) e().setSegmentOverride(key, { startMs: 0, endMs: 1 });
    p().setVideoPlaybackSpeed("cam", 2);
    expect([...e().segmentOverrides.keys()]).toEqual(["cam:1:5", "cam:x:7", "cam:1:x:7"]);
  });

  it("clears a video's trims on a clip-setting or offset change but not on a speed change", () => {
    const { p, e } = setup([anchored("A"), anchored("B")], m);
    const trims = () => [...e().segmentOverrides.keys()].sort();
    e().setSegmentOverride("A:s", { startMs: 1_000, endMs: 11_000 });
    e().setSegmentOverride("B:s", { startMs: 1_000, endMs: 11_000 });
    p().setVideoPlaybackSpeed("A", 2);
    expect(trims()).toEqual(["A:s", "B:s"]);
    p().updateVideoClipSettings("A", { preSeconds: 8 });
    expect(trims()).toEqual(["B:s"]);
    p().updateVideoClipSettings("B", { postSeconds: 0 });
    expect(p().videos[1]).toMatchObject({ preSeconds: 10, postSeconds: 0 });
    expect(trims()).toEqual([]);
  });

  it.each<[string, (p: ProjectState) => void]>([
    ["retyping the lead-in over itself (10, 1, 10)", (p) => [10, 1, 10].forEach((pre) => p.updateVideoClipSettings("A", { preSeconds: pre }))],
    ["retyping the lead-out over itself (2, 0, 2)", (p) => [2, 0, 2].forEach((post) => p.updateVideoClipSettings("A", { postSeconds: post }))],
    ["a settings change without values", (p) => p.updateVideoClipSettings("A", {})],
    ["a manual offset typed over itself (4.5, 4, 4.5)", (p) => [4_500, 4_000, 4_500].forEach((ms) => p.setVideoTimeOffset("A", ms))],
  ])("keeps the video's trims after %s", (_name, edit) => {
    const { p, e } = setup([anchored("A")], m);
    p().setVideoTimeOffset("A", 4_500);
    const trim = { startMs: 12_000, endMs: 15_000 };
    e().setSegmentOverride("A:g", trim);
    edit(p());
    expect(p().videos[0]).toMatchObject({ preSeconds: 10, postSeconds: 2, timeOffsetMs: 4_500 });
    expect([...e().segmentOverrides]).toEqual([["A:g", trim]]);
  });

  it("changes nothing at all when a value is applied again, and sets trims aside only until the values return", () => {
    const { p, e } = setup([anchored("A")], m);
    p().setVideoTimeOffset("A", 1_000);
    e().setSegmentOverride("A:g", { startMs: 25_000, endMs: 31_000 });
    const [project, editor] = [p(), e()];
    p().updateVideoClipSettings("A", { preSeconds: 10, postSeconds: 2 });
    p().setVideoTimeOffset("A", 1_000);
    expect(p()).toBe(project);
    expect(e()).toBe(editor);

    p().updateVideoClipSettings("A", { preSeconds: 5 });
    expect(e().segmentOverrides.size).toBe(0);
    e().setSegmentOverride("A:s", { startMs: 6_000, endMs: 9_000 }); // a trim made at 5 replaces what was set aside
    p().updateVideoClipSettings("A", { preSeconds: 10 });
    expect(e().segmentOverrides.size).toBe(0);
    p().updateVideoClipSettings("A", { preSeconds: 5 });
    expect([...e().segmentOverrides.keys()]).toEqual(["A:s"]);
  });

  it("drops the trims and angle choices of other marks, even where their dots have the same ids; the same marks again keep them", () => {
    // Mark files of the older format number their dots 1, 2, 3 in every game.
    const game = (times: number[]) => marks(times.map((ms, i) => dot(i + 1, ms, i === 1 ? "进球" : "射门")));
    const { p, e } = setup([anchored("A"), anchored("B")], game([35_000, 45_000, 55_000]));
    const chosen = () => [[...e().segmentOverrides.keys()], [...e().angleOverrides]];
    e().setSegmentOverride("A:1", { startMs: 25_000, endMs: 31_000 });
    e().setSegmentOverride("B:1", { startMs: 26_000, endMs: 30_000 });
    e().setAngleOverride("1", "B");

    p().setMarker("/m/game.json", "game.json", game([35_000, 45_000, 55_000]));
    expect(chosen()).toEqual([["A:1", "B:1"], [["1", "B"]]]);

    p().updateVideoClipSettings("A", { preSeconds: 8 }); // set aside: must not come back under other marks
    p().setMarker("/m/next.json", "next.json", game([50_000]));
    p().updateVideoClipSettings("A", { preSeconds: 10 });
    expect(p().segments.filter((c) => c.sourceDotIds[0] === 1).map((c) => [c.startMs, c.endMs])).toEqual([[40_000, 52_000], [40_000, 52_000]]);
    expect(chosen()).toEqual([[], []]);
  });

  it("drops angle choices whose dot no longer starts an interleaved clip or whose video is gone", () => {
    const { p, e } = setup([anchored("A"), anchored("B")], m);
    e().setAngleOverride("g", "B");
    e().setAngleOverride("f", "A");
    e().setAngleOverride("nope", "A");
    p().setOutputMode("clips");
    expect([...e().angleOverrides.keys()]).toEqual(["g", "f"]);
    p().removeVideo("B");
    expect(e().angleOverrides.size).toBe(0);
  });

  it.each<[string, VideoSource[], MarkerData | null, string]>([
    ["one video", [anchored("A")], m, "merged"],
    ["two videos without marks", [anchored("A"), anchored("B")], null, "multi_angle_merged"],
    ["two videos with shared dots", [anchored("A"), anchored("B")], m, "multi_angle_merged"],
  ])("setOutputMode(multi_angle_merged) with %s stores %s", (_name, videos, marksIn, stored) => {
    const { p } = setup(videos, marksIn);
    p().setOutputMode("multi_angle_merged");
    expect(p().outputMode).toBe(stored);
  });

  it("falls back to merged when the filters share no dot and stays there", () => {
    const { p } = setup([anchored("A"), anchored("B")], m);
    p().setOutputMode("multi_angle_merged");
    p().toggleVideoAction("A", "射门");
    p().toggleVideoAction("B", "进球");
    p().toggleVideoAction("B", "犯规");
    expect(p().outputMode).toBe("merged");
    p().selectAllVideoActions("B");
    expect(p().outputMode).toBe("merged");
  });

  it("moves videos and does nothing at the ends", () => {
    const { p } = setup([anchored("A"), anchored("B"), anchored("C")], m);
    const before = p();
    p().moveVideoUp("A");
    p().moveVideoDown("C");
    p().moveVideoUp("missing");
    expect(p()).toBe(before);
    p().moveVideoUp("C");
    expect(p().videos.map((v) => v.id)).toEqual(["A", "C", "B"]);
    p().moveVideoDown("A");
    expect(p().videos.map((v) => v.id)).toEqual(["C", "A", "B"]);
    expect(p().multiAnglePlan?.target).toBeDefined();
  });

  it("re-plans on an unknown id without changing the videos", () => {
    const { p } = setup([anchored("A")], m);
    const videos = p().videos;
    p().setVideoPlaybackSpeed("missing", 2);
    expect(p().videos).toBe(videos);
  });

  it("sets a manual offset, remembers it for an imported camera and ignores a failure to remember", () => {
    const remember = vi.fn<CameraOffsetRecorder>(() => {
      throw new Error("quota");
    });
    const cam = anchored("A", { provenance: { kind: "venue_package", cameraId: "cam1", venueName: "北场" } });
    const { p } = setup([cam, anchored("B")], m, remember);
    p().setVideoTimeOffset("A", -2_500);
    p().setVideoTimeOffset("B", 700);
    expect(remember.mock.calls).toEqual([["cam1", -2_500, "北场"]]);
    expect(p().videos.map((v) => [v.timeOffsetMs, v.timeOffsetMode])).toEqual([[-2_500, "manual"], [700, "manual"]]);
  });

  it("keeps manual offsets and re-aligns auto ones when new marks load", () => {
    const { p } = setup([anchored("A"), anchored("B")], m);
    p().setVideoTimeOffset("B", 1_000);
    p().setMarker("/m/late.json", "late.json", marks([dot("x", 5_000, "射门", {}, BASE_MS - 3_000)]));
    expect(p().videos.map((v) => v.timeOffsetMs)).toEqual([-3_000, 1_000]);
  });

  it("builds the vocabulary of the marks and resets every filter", () => {
    const { p } = setup([anchored("A", { selectedActions: new Set(["x"]), selectedEndpoints: new Set() })]);
    p().setMarker("/m/game.kest", "game.kest", marks([
      dot(1, 1_000, "进球", { deviceType: "ring", deviceName: "左手" }),
      dot(2, 2_000, "default", { deviceType: "ring", deviceName: "右手" }),
      dot(3, 3_000, "Zed", { endpointId: "b-1", deviceType: "band" }),
      dot(4, 4_000, "射门"),
    ]));
    expect(p()).toMatchObject({ markerPath: "/m/game.kest", markerFileName: "game.kest", readiness: "ready" });
    expect(p().availableActions).toEqual(["Zed", "default", "射门", "进球"]);
    expect(p().availableEndpoints).toEqual([
      { endpointId: "b-1", deviceType: "band" },
      { endpointId: "unknown:ring", deviceType: "ring", deviceName: "左手" },
      { endpointId: "unknown:unknown", deviceType: "unknown" },
    ]);
    expect(p().videos[0]).toMatchObject({ selectedActions: null, selectedEndpoints: null });
  });
});
