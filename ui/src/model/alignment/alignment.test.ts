import { describe, expect, it } from "vitest";
import { BASE_MS, candidate, dot, marks, random, video } from "../testing/fixtures";
import { analyzeTimeOffset, testStartHypothesis } from "./analyzeTimeOffset";
import { applyAutoOffsets } from "./applyAutoOffsets";
import { markStartTime } from "./markTimes";
import type { MarkerData } from "../records/marks";
import type { VideoSource } from "../records/video";

const M = BASE_MS;

describe("analyzeTimeOffset", () => {
  it.each<[string, Partial<VideoSource>, MarkerData, object]>([
    ["a camera that writes the end time", { creationTimeMs: M + 600_000, durationMs: 600_000 },
      marks([dot("d", 300_000)]),
      { status: "matched", timeOffsetMs: 0, matchedDotIds: new Set(["d"]) }],
    ["a tie on |offset| goes to the start reading", { creationTimeMs: M + 3_000, durationMs: 6_000 },
      marks([], [candidate("late", 8_000), candidate("early", 1_000)]),
      { status: "matched", timeOffsetMs: -3_000, matchedCandidateIds: new Set(["late"]), totalCandidateCount: 2 }],
    ["more matches win over a smaller offset", { creationTimeMs: M + 3_000, durationMs: 6_000 },
      marks([], [candidate("late", 8_000), candidate("early", 1_000), candidate("early2", 2_000)]),
      { status: "matched", timeOffsetMs: 3_000, matchedCandidateIds: new Set(["early", "early2"]) }],
    ["candidates decide over dots", { creationTimeMs: M, durationMs: 60_000 },
      marks([dot("a", 1_000), dot("b", 2_000)], [candidate("c", 500_000)]),
      { status: "no_overlap", timeOffsetMs: undefined, matchedDotIds: new Set(), totalCandidateCount: 1 }],
    ["only ignored candidates let the dots decide", { creationTimeMs: M, durationMs: 60_000 },
      marks([dot("a", 1_000)], [candidate("c", 500_000, { status: "ignored" })]),
      { status: "matched", timeOffsetMs: 0, matchedDotIds: new Set(["a"]), totalCandidateCount: 0 }],
    ["only ignored candidates and no dots", { creationTimeMs: M, durationMs: 60_000 },
      marks([], [candidate("c", 1_000, { status: "ignored" })]),
      { status: "no_events", timeOffsetMs: 0, matchedCandidateIds: new Set(), totalCandidateCount: 0 }],
    ["a null capture time", { creationTimeMs: null },
      marks([dot("a", 1_000)], [candidate("c", 1_000), candidate("i", 2_000, { status: "ignored" })]),
      { status: "missing_video_time", timeOffsetMs: undefined, totalCandidateCount: 1 }],
    ["a zero duration", { creationTimeMs: M, durationMs: 0 },
      marks([dot("a", 1_000)]),
      { status: "missing_video_time" }],
  ])("%s", (_name, fields, m, expected) => {
    const result = analyzeTimeOffset(video("v", fields), m);
    for (const [key, value] of Object.entries(expected)) expect(result[key as keyof typeof result], key).toEqual(value);
  });
});

describe("testStartHypothesis", () => {
  it.each([
    ["a swapped window", { clipStartOffsetMs: 5_000, clipEndOffsetMs: -10_000 }, -5_000, "matched"],
    ["a window ending exactly at the start", { clipStartOffsetMs: -4_000, clipEndOffsetMs: 0 }, -1, "no_overlap"],
    ["a window ending exactly at the start", { clipStartOffsetMs: -4_000, clipEndOffsetMs: 0 }, 0, "matched"],
    ["a window starting exactly at the end", { clipStartOffsetMs: 0, clipEndOffsetMs: 4_000 }, 60_000, "matched"],
    ["a window starting after the end", { clipStartOffsetMs: 1, clipEndOffsetMs: 4_000 }, 60_000, "no_overlap"],
  ])("%s (candidate at start %+d ms)", (_name, window, at, status) => {
    const m = marks([], [candidate("c", 10_000, { ...window, tAbsUtc: new Date(M + 100_000 + at).toISOString() })]);
    expect(testStartHypothesis(m, M + 100_000, 60_000).status).toBe(status);
  });
});

describe("markStartTime", () => {
  it("takes the earliest relative time, a dot before a candidate on a tie, skipping unreadable times", () => {
    const m = marks(
      [dot("bad", 0, "射门", { timestamp: "yesterday" }), dot("d", 5_000, "射门", {}, M + 7)],
      [candidate("c", 5_000, {}, M + 9), candidate("i", 0, { status: "ignored" }, M + 11)],
    );
    expect(markStartTime(m)).toBe(M + 7);
    expect(markStartTime(marks([dot("bad", 0, "射门", { timestamp: "" })]))).toBeNull();
  });
});

describe("applyAutoOffsets", () => {
  const m = marks([dot("d", 10_000)]);
  it("updates auto videos, keeps manual ones, falls back to 0 without a match", () => {
    const auto = video("auto", { creationTimeMs: M - 5_000, timeOffsetMs: 77 });
    const manual = video("manual", { creationTimeMs: M - 5_000, timeOffsetMs: 1_234, timeOffsetMode: "manual" });
    const stray = video("stray", { creationTimeMs: M + 10_000_000, timeOffsetMs: 99 });
    const out = applyAutoOffsets([auto, manual, stray], m);
    expect(out.map((v) => v.timeOffsetMs)).toEqual([5_000, 1_234, 0]);
    expect(out[1]).toBe(manual);
    expect(auto.timeOffsetMs).toBe(77);
  });

  it("returns the very same list when nothing changes", () => {
    const videos = [video("a", { creationTimeMs: M - 5_000, timeOffsetMs: 5_000 }), video("b", { timeOffsetMs: 0 })];
    expect(applyAutoOffsets(videos, m)).toBe(videos);
    expect(applyAutoOffsets(videos, null)).toBe(videos);
  });
});

/** The choice between the two readings written out over the full match sets. */
function reference(v: VideoSource, m: MarkerData) {
  const s = testStartHypothesis(m, v.creationTimeMs!, v.durationMs);
  const e = testStartHypothesis(m, v.creationTimeMs! - v.durationMs, v.durationMs);
  if (s.status === "no_overlap" && e.status === "no_overlap") return { status: "no_overlap" };
  const byCandidates = m.candidateHighlights.some((c) => c.status !== "ignored");
  const n = (h: typeof s) => (byCandidates ? h.matchedCandidateIds.size : h.matchedDotIds.size);
  let chosen = s;
  if (s.status === "no_overlap") chosen = e;
  else if (e.status !== "no_overlap") {
    if (n(e) > n(s)) chosen = e;
    else if (n(e) === n(s) && Math.abs(e.timeOffsetMs!) < Math.abs(s.timeOffsetMs!)) chosen = e;
  }
  return { status: "matched", timeOffsetMs: chosen.timeOffsetMs, matchedCandidateIds: chosen.matchedCandidateIds, matchedDotIds: chosen.matchedDotIds };
}

describe("analyzeTimeOffset on generated marks", () => {
  it.each(Array.from({ length: 60 }, (_, i) => i + 1))("seed %d agrees with the written-out choice", (seed) => {
    const rnd = random(seed);
    // Coarse times so that marks often sit exactly on a video's ends.
    const step = () => Math.floor(rnd() * 20) * 5_000;
    const dots = Array.from({ length: Math.floor(rnd() * 6) }, (_, i) => dot(`d${i}`, step()));
    const candidates = Array.from({ length: Math.floor(rnd() * 4) }, (_, i) =>
      candidate(`c${i}`, step(), {
        clipStartOffsetMs: (Math.floor(rnd() * 5) - 2) * 5_000,
        clipEndOffsetMs: (Math.floor(rnd() * 5) - 2) * 5_000,
        status: rnd() < 0.3 ? "ignored" : "candidate",
      }),
    );
    const m = marks(dots, candidates);
    if (dots.length === 0 && !candidates.some((c) => c.status !== "ignored")) return;
    const v = video("v", { creationTimeMs: BASE_MS + step() - 30_000, durationMs: 5_000 + step() });
    const result = analyzeTimeOffset(v, m);
    const expected = reference(v, m);
    expect(result).toMatchObject(expected);
    if (expected.status === "no_overlap") expect(result.timeOffsetMs).toBeUndefined();
  });
});
