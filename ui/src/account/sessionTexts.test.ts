import { describe, expect, it } from "vitest";
import type { RecordingSummary } from "./recordingsStore";
import { pageCount, recordTypeLabel, sessionDateText, sessionDetailLine, sessionTitle, sportIcon } from "./sessionTexts";

const now = new Date(2026, 5, 15, 12, 0);
const s = (over: Partial<RecordingSummary>): RecordingSummary => ({ id: 1, ...over });
const local = (y: number, m: number, d: number, h: number, min: number) => new Date(y, m - 1, d, h, min).toISOString();

describe("row texts", () => {
  it.each([
    [s({ startTime: local(2026, 3, 7, 9, 5) }), "3月7日 09:05 · "],
    [s({ startTime: local(2024, 12, 30, 18, 0) }), "2024年12月30日 18:00 · "],
    [s({ startTime: "not a date" }), ""],
    [s({}), ""],
  ])("sessionDateText %#", (summary, text) => expect(sessionDateText(summary, now)).toBe(text));

  it.each([
    [s({ name: " 周末友谊赛 ", sportType: "足球" }), " 周末友谊赛 "],
    [s({ name: "  ", sportType: "篮球", startTime: local(2026, 3, 7, 9, 5) }), "篮球 3月7日 09:05"],
    [s({ sportType: "篮球", startTime: "x" }), "篮球"],
    [s({ name: null }), "球局"],
  ])("sessionTitle %#", (summary, text) => expect(sessionTitle(summary, now)).toBe(text));

  it.each([
    [s({ startTime: local(2026, 3, 7, 9, 5), totalDots: 12, durationMs: 75_000, recordType: 1 }), "3月7日 09:05 · 12 个打点 · 1分15秒 · 录制打点"],
    [s({ durationMs: 0, recordType: 2 }), "0 个打点 · 仅打点"],
    [s({ totalDots: 3, recordType: 3 }), "3 个打点 · 导入"],
    [s({ totalDots: 3, recordType: 4 }), "3 个打点"],
  ])("sessionDetailLine %#", (summary, text) => expect(sessionDetailLine(summary, now)).toBe(text));

  it.each([
    [undefined, "🏃"], ["足球", "⚽"], ["室内五人足球", "⚽"], ["篮球", "🏀"], ["网球", "🎾"], ["羽毛球", "🏸"], ["足球篮球", "⚽"], ["排球", "🏃"],
  ])("sportIcon(%s) is %s", (sport, icon) => expect(sportIcon(sport)).toBe(icon));

  it.each([[1, " · 录制打点"], [2, " · 仅打点"], [3, " · 导入"], [4, ""], ["1", ""]])("recordTypeLabel(%j)", (t, label) =>
    expect(recordTypeLabel(t)).toBe(label),
  );

  it.each([[0, 1], [20, 1], [21, 2], [40, 2], [41, 3]])("%d sessions make %d pages", (total, pages) =>
    expect(pageCount(total)).toBe(pages),
  );
});
