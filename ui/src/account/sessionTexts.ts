// The texts of one row of the cloud library.
import { formatDurationText } from "../model";
import { PAGE_SIZE, type RecordingSummary } from "./recordingsStore";

const two = (n: number) => String(n).padStart(2, "0");

/** "3月7日 09:05 · " in the current year, "2024年12月30日 18:00 · " otherwise; "" without a valid start. */
export function sessionDateText(summary: RecordingSummary, now: Date = new Date()): string {
  if (!summary.startTime) return "";
  const d = new Date(summary.startTime);
  if (Number.isNaN(d.getTime())) return "";
  const year = d.getFullYear() === now.getFullYear() ? "" : `${d.getFullYear()}年`;
  return `${year}${d.getMonth() + 1}月${d.getDate()}日 ${two(d.getHours())}:${two(d.getMinutes())} · `;
}

/** The name when it holds more than white space, else the sport and the date. */
export function sessionTitle(summary: RecordingSummary, now: Date = new Date()): string {
  if (typeof summary.name === "string" && summary.name.trim() !== "") return summary.name;
  const date = sessionDateText(summary, now).replace(/ · $/, "");
  return `${summary.sportType ?? "球局"} ${date}`.trim();
}

export function recordTypeLabel(type: unknown): string {
  if (type === 1) return " · 录制打点";
  if (type === 2) return " · 仅打点";
  if (type === 3) return " · 导入";
  return "";
}

/** Tested in this order, so "足球" wins over the rest. */
export function sportIcon(sportType: string | null | undefined): string {
  if (!sportType) return "🏃";
  if (sportType.includes("足球")) return "⚽";
  if (sportType.includes("篮球")) return "🏀";
  if (sportType.includes("网球")) return "🎾";
  if (sportType.includes("羽毛球")) return "🏸";
  return "🏃";
}

/** The line under the title: date, marks, duration when known, record type. */
export function sessionDetailLine(summary: RecordingSummary, now: Date = new Date()): string {
  const duration = summary.durationMs ? ` · ${formatDurationText(summary.durationMs)}` : "";
  return `${sessionDateText(summary, now)}${summary.totalDots ?? 0} 个打点${duration}${recordTypeLabel(summary.recordType)}`;
}

export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / PAGE_SIZE));
}
