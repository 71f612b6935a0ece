import { afterEach, describe, expect, it, vi } from "vitest";
import type { MarkerData } from "../records/marks";
import { cloudSessionToMarkerData } from "./cloudSession";
import { parseMarkerText } from "./parseMarkerText";

const T0 = "2024-05-01T10:00:00.000Z";

/** The parts of a load the table compares. */
function summary(m: MarkerData) {
  return {
    sport: m.sportType,
    dots: m.dotRecords.map((d) => [d.id, d.action, d.recordingTimeMs]),
    candidates: m.candidateHighlights.map((c) => [c.eventUuid, c.status]),
    scores: m.scoreUpdates.map((s) => [s.eventUuid, s.side, s.scoreHomeAfter, s.scoreAwayAfter]),
    total: m.totalDots,
  };
}

const marker = (rel: number, action: string, extra: object = {}) => ({
  type: "action.marker",
  t_abs_utc: new Date(Date.parse(T0) + rel).toISOString(),
  t_rel_ms: rel,
  payload: { action },
  ...extra,
});

const timeline = (events: unknown[], more: object = {}) =>
  JSON.stringify({ spec_version: "timeline/v2.0", recording: { start_time: T0 }, events, ...more });

const fullTimeline = timeline(
  [
    { ...marker(30_000, "射门"), event_uuid: "m1", payload: { action: "射门", device_type: "ring", linked_score_event_uuid: "s1" } },
    // relative time from the recording start, kind under "event_type", action from the payload's marker_type
    { event_type: "marker", t_abs_utc: "2024-05-01T10:00:12Z", payload: { marker_type: "进球" } },
    // no absolute time: skipped
    { type: "marker", t_rel_ms: 1_000, payload: { action: "传球" } },
    // absolute time from wall_utc_ms, relative from rec_rel_ms, action from the event
    { type: "marker", wall_utc_ms: Date.parse(T0) + 20_000, rec_rel_ms: 20_000, marker_type: "犯规" },
    { type: "game.score.update", event_uuid: "s1", t_abs_utc: T0, t_rel_ms: 31_000, payload: { side: "home", score_home_after: 1 } },
    { type: "game.score.update", t_abs_utc: T0, t_rel_ms: 2_000, payload: { side: "left" } },
    { type: "highlight.candidate", event_uuid: "c1", source: "linked", t_abs_utc: T0, t_rel_ms: 31_000, payload: { status: "ignored", priority: "critical", clip_start_offset_ms: -8_000, clip_end_offset_ms: 4_000 } },
    { type: "highlight", t_abs_utc: T0, t_rel_ms: 5_000, payload: { status: "maybe", source: "linked" } },
    { type: "unknown.kind", t_abs_utc: T0, t_rel_ms: 0 },
    42,
  ],
  { recording: { sport_type: "足球", start_time: T0 } },
);

const legacyDoc = {
  sport_type: "篮球",
  dot_records: [
    { recording_time: 9_000, action: "扣篮", timestamp: "2024-05-01T10:00:09Z" },
    { recording_time: 3_000, action: "三分", id: "" },
    { recording_time: 3_000, timestamp: "t" },
    "not a mark",
  ],
};

describe("mark documents", () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, string, ReturnType<typeof summary> | string]>([
    ["timeline v2 with every event kind", fullTimeline, {
      sport: "足球",
      dots: [["12000:进球", "进球", 12_000], ["20000:犯规", "犯规", 20_000], ["m1", "射门", 30_000]],
      candidates: [["candidate:5000", "candidate"], ["c1", "ignored"]],
      scores: [["s1", "home", 1, 0]],
      total: 3,
    }],
    ["timeline v2 without usable marks uses the legacy marks and sport",
      timeline([{ type: "marker", t_rel_ms: 1_000 }], { recording: {}, legacy: legacyDoc }), {
      sport: "篮球",
      dots: [["", "三分", 3_000], [3_000, "default", 3_000], [9_000, "扣篮", 9_000]],
      candidates: [], scores: [], total: 3,
    }],
    ["timeline v2 with usable marks ignores the legacy marks but takes their sport",
      timeline([marker(1_000, "射门")], { legacy: legacyDoc }), {
      sport: "篮球", dots: [["1000:射门", "射门", 1_000]], candidates: [], scores: [], total: 1,
    }],
    ["timeline v2 with only an ignored candidate",
      timeline([{ type: "highlight", event_uuid: "c", t_abs_utc: T0, t_rel_ms: 0, payload: { status: "ignored" } }]), {
      sport: "未知", dots: [], candidates: [["c", "ignored"]], scores: [], total: 0,
    }],
    ["timeline v2 without events", timeline([]), "无法识别的 Timeline v2 打点事件"],
    ["timeline v2 with an unusable legacy fallback",
      timeline("nope" as unknown as unknown[], { legacy: { foo: 1 } }), "无法识别的 Timeline v2 打点事件"],
    ["legacy dot records", JSON.stringify(legacyDoc), {
      sport: "篮球",
      dots: [["", "三分", 3_000], [3_000, "default", 3_000], [9_000, "扣篮", 9_000]],
      candidates: [], scores: [], total: 3,
    }],
    ["legacy empty list", '{"dot_records": [], "sport_type": ""}', {
      sport: "未知", dots: [], candidates: [], scores: [], total: 0,
    }],
    ["legacy single record", '{"recording_time": 5000, "sport_type": "足球"}', {
      sport: "未知", dots: [[5_000, "default", 5_000]], candidates: [], scores: [], total: 1,
    }],
    ["top-level array", "[1, 2]", "无法识别的 JSON 格式"],
    ["other version", '{"spec_version": "timeline/v2.1", "events": []}', "无法识别的 JSON 格式"],
  ])("%s", (_name, text, expected) => {
    if (typeof expected === "string") expect(() => parseMarkerText(text)).toThrow(expected);
    else expect(summary(parseMarkerText(text))).toEqual(expected);
  });

  it("fills every field of a timeline mark and candidate", () => {
    const m = parseMarkerText(fullTimeline);
    expect(m.dotRecords[2]).toEqual({
      id: "m1", action: "射门", timestamp: "2024-05-01T10:00:30.000Z", recordingTimeMs: 30_000,
      deviceType: "ring", linkedScoreEventUuid: "s1",
    });
    expect(m.dotRecords[1].timestamp).toBe("2024-05-01T10:00:20.000Z");
    expect(m.candidateHighlights[1]).toEqual({
      eventUuid: "c1", tRelMs: 31_000, tAbsUtc: T0, clipStartOffsetMs: -8_000, clipEndOffsetMs: 4_000,
      status: "ignored", priority: "critical", source: "linked",
    });
    // the source is the event's, not the payload's
    expect(m.candidateHighlights[0].source).toBe("score_only");
  });

  it("stamps a legacy mark without a timestamp with the time of reading", () => {
    vi.useFakeTimers();
    vi.setSystemTime(Date.parse(T0));
    expect(parseMarkerText('{"recording_time": 5000}').dotRecords[0].timestamp).toBe(T0);
  });

  it("fails on a wall clock time that cannot be written", () => {
    expect(() => parseMarkerText(timeline([{ type: "marker", wall_utc_ms: 9e15, t_rel_ms: 0 }]))).toThrow(RangeError);
  });
});

describe("cloud game sessions", () => {
  const events = [
    { type: "marker", event_uuid: "a", t_abs_utc: "2024-05-01T10:00:05Z", payload_json: '{"action":"进球"}' },
    { type: "marker", event_uuid: "gone", t_abs_utc: T0, deleted_at: "2024-05-02T00:00:00Z", payload: { action: "射门" } },
    { type: "marker", event_uuid: "b", t_abs_utc: T0, deleted_at: null, payload_json: "{oops", payload: { action: "犯规" } },
    { type: "marker", event_uuid: "c", t_abs_utc: "2024-05-01T10:00:09Z", payload_json: "[1]", payload: { action: "传球" } },
  ];

  it.each<[string, object, ReturnType<typeof summary> | string]>([
    ["timeline events", { sportType: "足球", timelineEventsJson: JSON.stringify(events) }, {
      sport: "足球",
      dots: [["b", "犯规", 0], ["a", "进球", 5_000], ["c", "default", 9_000]],
      candidates: [], scores: [], total: 3,
    }],
    ["dot records when the events are blank", { timelineEventsJson: " \n", dotRecordsJson: '{"recording_time": 1}' }, {
      sport: "未知", dots: [[1, "default", 1]], candidates: [], scores: [], total: 1,
    }],
    ["neither", { timelineEventsJson: "", dotRecordsJson: "  " }, "该球局没有云端打点数据（timelineEventsJson 为空）"],
    ["events not a list", { timelineEventsJson: '{"events": []}' }, "timelineEventsJson 不是事件数组"],
    ["only deleted events", { timelineEventsJson: JSON.stringify([events[1]]) }, "无法识别的 Timeline v2 打点事件"],
  ])("%s", (_name, detail, expected) => {
    if (typeof expected === "string") expect(() => cloudSessionToMarkerData(detail)).toThrow(expected);
    else expect(summary(cloudSessionToMarkerData(detail))).toEqual(expected);
  });

  it("fails with the JSON reader's message on broken events", () => {
    expect(() => cloudSessionToMarkerData({ timelineEventsJson: "[" })).toThrow(SyntaxError);
  });
});
