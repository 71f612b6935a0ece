import { describe, expect, it } from "vitest";
import type { DotRecord } from "../records/marks";
import type { ClipSegment } from "../records/plan";
import { dot, random } from "../testing/fixtures";
import { mergeClips, planClips } from "./planClips";

const linked = { linkedScoreEventUuid: "s1" };

function plan(dots: DotRecord[], pre = 10, post = 2, durationMs = 600_000, offsetMs = 0) {
  return planClips(dots, durationMs, pre, post, "v", offsetMs).map((c) => [c.actionType, c.startMs, c.endMs, c.sourceDotIds, c.actionCount]);
}

describe("planClips", () => {
  it.each<[string, DotRecord[], number, number, number, unknown[]]>([
    ["a dot at 5 s is clamped at the start", [dot("a", 5_000)], 10, 2, 60_000, [["射门", 0, 7_000, ["a"], 1]]],
    ["a linked dot takes a 45 s lead", [dot("a", 60_000, "进球", linked)], 10, 2, 600_000, [["进球", 15_000, 62_000, ["a"], 1]]],
    ["a longer pre wins over the scoring lead", [dot("a", 60_000, "进球", linked)], 50, 2, 600_000, [["进球", 10_000, 62_000, ["a"], 1]]],
    ["a dot at the very end", [dot("a", 60_000)], 10, 2, 60_000, [["射门", 50_000, 60_000, ["a"], 1]]],
    ["same action 3 s apart merges", [dot("a", 30_000, "进球"), dot("b", 33_000, "进球")], 10, 2, 600_000,
      [["进球", 20_000, 35_000, ["a", "b"], 2]]],
    ["touching windows merge", [dot("a", 10_000), dot("b", 22_000)], 10, 2, 600_000, [["射门", 0, 24_000, ["a", "b"], 2]]],
    // cut = 95,000 + floor(7,000 / 2): the midpoint is taken in milliseconds
    ["different actions split in the middle of the overlap", [dot("s", 100_000, "射门"), dot("g", 105_000, "进球")], 10, 2, 600_000,
      [["射门", 90_000, 98_500, ["s"], 1], ["进球", 98_500, 107_000, ["g"], 1]]],
    ["an odd overlap floors the cut", [dot("s", 100_000, "射门"), dot("g", 104_999, "进球")], 10, 2, 600_000,
      [["射门", 90_000, 98_499, ["s"], 1], ["进球", 98_499, 106_999, ["g"], 1]]],
    ["a split at the shared edge", [dot("s", 100_000, "射门"), dot("g", 108_000, "进球")], 10, 2, 600_000,
      [["射门", 90_000, 100_000, ["s"], 1], ["进球", 100_000, 110_000, ["g"], 1]]],
    ["a linked dot sorts first and leads the merge", [dot("a", 90_000), dot("b", 100_000, "射门", linked)], 10, 2, 600_000,
      [["射门", 55_000, 102_000, ["b", "a"], 2]]],
    ["a clip inside a scoring lead is absorbed", [dot("s", 80_000, "射门"), dot("g", 100_000, "进球", linked)], 10, 2, 600_000,
      [["进球", 55_000, 102_000, ["g", "s"], 2]]],
    ["equal windows of different actions still split", [dot("s", 30_000, "射门"), dot("g", 30_000, "进球")], 10, 2, 600_000,
      [["射门", 20_000, 26_000, ["s"], 1], ["进球", 26_000, 32_000, ["g"], 1]]],
    // Phones marking the same moment: the third window cannot be cut after the
    // second has taken the midpoint, so it joins the second instead of ending empty.
    ["three equal windows of different actions", [dot("x", 30_000, "射门"), dot("y", 30_000, "进球"), dot("z", 30_000, "犯规")],
      10, 2, 600_000, [["射门", 20_000, 26_000, ["x"], 1], ["进球", 26_000, 32_000, ["y", "z"], 2]]],
  ])("%s", (_name, dots, pre, post, duration, expected) => {
    expect(plan(dots, pre, post, duration)).toEqual(expected);
  });

  it("keeps dotTimeMs unclamped and applies the offset", () => {
    const [clip] = planClips([dot("a", 5_000)], 60_000, 10, 2, "v", -8_000);
    expect(clip).toEqual({
      sourceVideoId: "v", sourceDotIds: ["a"], actionType: "射门", startMs: 0, endMs: 0, dotTimeMs: -3_000, actionCount: 1,
    });
  });

  it("leaves the dot lists of clips planned before from the same marks as they were", () => {
    // Two of one action, then two of another that are cut from them and merge with each other.
    const dots = [dot("a", 30_000), dot("b", 33_000), dot("c", 36_000, "进球"), dot("d", 39_000, "进球")];
    const apart = planClips(dots, 600_000, 1, 1, "B");
    const merged = planClips(dots, 600_000, 10, 2, "A");
    expect(merged.map((c) => c.sourceDotIds)).toEqual([["a", "b"], ["c", "d"]]);
    expect(apart.map((c) => c.sourceDotIds)).toEqual([["a"], ["b"], ["c"], ["d"]]);
    expect(planClips(dots, 600_000, 1, 1, "B").map((c) => c.sourceDotIds)).toEqual([["a"], ["b"], ["c"], ["d"]]);
  });

  it("plans nothing without dots or without a duration", () => {
    expect(planClips([], 60_000, 10, 2, "v")).toEqual([]);
    expect(planClips([dot("a", 1)], 0, 10, 2, "v")).toEqual([]);
  });
});

describe("mergeClips", () => {
  const clip = (id: string, action: string, startMs: number, endMs: number): ClipSegment => ({
    sourceVideoId: "v", sourceDotIds: [id], actionType: action, startMs, endMs, dotTimeMs: startMs, actionCount: 1,
  });

  it("never cuts a clip that an earlier cut moved to before its own start", () => {
    // With fractional times the second midpoint (6.5) falls before B's moved start (7).
    const out = mergeClips([clip("a", "X", 0, 9), clip("b", "Y", 5, 9.1), clip("c", "Z", 5.5, 10)]);
    expect(out.map((c) => [c.sourceDotIds[0], c.startMs, c.endMs])).toEqual([["a", 0, 7], ["b", 7, 9.1], ["c", 9.1, 10]]);
  });

  it("absorbs a clip that ends with the current one once an earlier cut has passed its midpoint", () => {
    const out = mergeClips([clip("a", "X", 0, 10), clip("b", "Y", 0, 10), clip("c", "Z", 0, 10)]);
    expect(out.map((c) => [c.sourceDotIds, c.startMs, c.endMs, c.actionCount])).toEqual([
      [["a"], 0, 5, 1],
      [["b", "c"], 5, 10, 2],
    ]);
  });

  it("does not change its input", () => {
    const input = [clip("a", "X", 0, 10), clip("b", "X", 5, 12)];
    mergeClips(input);
    expect(input).toEqual([clip("a", "X", 0, 10), clip("b", "X", 5, 12)]);
  });
});

describe("planClips on generated marks", () => {
  const actions = ["射门", "进球", "犯规"];
  it.each(Array.from({ length: 40 }, (_, i) => i + 1))("seed %d: sorted, disjoint across actions, positive", (seed) => {
    const rnd = random(seed);
    const duration = 300_000 + rnd() * 300_000;
    const offset = (rnd() - 0.5) * 2_000.5;
    // About a third of the dots repeat an earlier dot's time, as marks of
    // several phones at the same second do, so equal windows occur in twos and threes.
    const times: number[] = [];
    const dots = Array.from({ length: 5 + Math.floor(rnd() * 60) }, (_, i) => {
      const time = times.length > 0 && rnd() < 0.35 ? times[Math.floor(rnd() * times.length)] : Math.floor(rnd() * duration) - offset;
      times.push(time);
      return dot(i, time, actions[Math.floor(rnd() * 3)], rnd() < 0.2 ? linked : {});
    }).filter((d) => d.recordingTimeMs + offset >= 0 && d.recordingTimeMs + offset <= duration);
    const clips: ClipSegment[] = planClips(dots, duration, 1 + rnd() * 19, 1 + rnd() * 9, "v", offset);

    for (const c of clips) {
      expect(c.endMs).toBeGreaterThan(c.startMs);
      expect(c.actionCount).toBe(c.sourceDotIds.length);
    }
    for (let i = 1; i < clips.length; i++) {
      expect(clips[i].startMs).toBeGreaterThanOrEqual(clips[i - 1].startMs);
      expect(clips[i].startMs).toBeGreaterThanOrEqual(clips[i - 1].endMs);
    }
    const ids = clips.flatMap((c) => c.sourceDotIds).sort((a, b) => Number(a) - Number(b));
    expect(ids).toEqual(dots.map((d) => d.id));
  });

  // Marks nearly in time order (scoring leads and repeated seconds put some
  // clips out of order), and marks in no order at all.
  it.each([
    ["in time order", (times: number[]) => times.sort((a, b) => a - b)],
    ["in reverse order", (times: number[]) => times.sort((a, b) => b - a)],
    ["shuffled", (times: number[]) => times],
  ] as const)("seeds 1-20 %s: the same clips as merging each mark's own clip", (_name, order) => {
    for (let seed = 1; seed <= 20; seed++) {
      const rnd = random(seed);
      const times = order(Array.from({ length: 50 + Math.floor(rnd() * 400) }, () => 1_000 * Math.floor(rnd() * 600)));
      const dots = times.map((t, i) => dot(i, t, rnd() < 0.5 ? "射门" : "进球", rnd() < 0.15 ? linked : {}));
      const own = dots.flatMap((d) => planClips([d], 700_000, 10, 2, "v", 250));
      expect(planClips(dots, 700_000, 10, 2, "v", 250)).toEqual(mergeClips(own));
    }
  });
});
