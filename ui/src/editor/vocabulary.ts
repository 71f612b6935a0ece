// The marks' vocabulary as the panels show it: device names and icons,
// action colours, device display names, filter counts and scores.
import type { CSSProperties } from "react";
import { endpointKey, type DotId, type DotRecord, type EndpointInfo, type MarkerData, type ScoreSide } from "../model";

const DEVICE_TYPES: Record<string, { label: string; icon: string }> = {
  ring: { label: "指环", icon: "⚪" },
  band: { label: "手环", icon: "🎽" },
  shutter: { label: "自拍器", icon: "📷" },
  watch: { label: "手表", icon: "⌚" },
  heart_rate_band: { label: "心率带", icon: "❤️" },
  gesture: { label: "手势", icon: "👆" },
  single_button: { label: "单键", icon: "🔘" },
};
const OTHER_DEVICE = { label: "其他", icon: "🎮" };

function deviceType(type: string | null | undefined) {
  return (type != null && Object.hasOwn(DEVICE_TYPES, type) ? DEVICE_TYPES[type] : undefined) ?? OTHER_DEVICE;
}

export function deviceTypeLabel(type: string | null | undefined): string {
  return deviceType(type).label;
}

export function deviceTypeIcon(type: string | null | undefined): string {
  return deviceType(type).icon;
}

export type ActionColor = "red" | "green" | "yellow" | "blue" | "purple" | "orange" | "grey";

const ACTION_COLORS: Record<string, ActionColor> = {
  射门: "red",
  进球: "green",
  犯规: "yellow",
  传球: "blue",
  扣篮: "purple",
  三分: "orange",
};

export function actionColorOf(action: string): ActionColor {
  return (Object.hasOwn(ACTION_COLORS, action) ? ACTION_COLORS[action] : undefined) ?? "grey";
}

/** The colour's custom properties for a filter chip; the look of "selected" lives in the stylesheet. */
export function actionChipStyle(action: string): CSSProperties {
  const c = actionColorOf(action);
  return { "--chip-color": `var(--action-${c})`, "--chip-tint": `var(--action-${c}-tint)` } as CSSProperties;
}

/** The colour's custom properties for an action tag in the clip table and the matrix. */
export function actionTagStyle(action: string): CSSProperties {
  const c = actionColorOf(action);
  return { "--tag-color": `var(--action-${c})`, "--tag-tint": `var(--action-${c}-tint)` } as CSSProperties;
}

/** How a device is called on its chip: the type alone when it is the only one of its type. */
export function endpointDisplayName(endpoint: EndpointInfo, all: readonly EndpointInfo[]): string {
  const sameType = all.filter((e) => e.deviceType === endpoint.deviceType);
  const label = deviceTypeLabel(endpoint.deviceType);
  if (sameType.length < 2) return label;
  if (endpoint.deviceName) return endpoint.deviceName;
  return `${label} ${sameType.findIndex((e) => e.endpointId === endpoint.endpointId) + 1}`;
}

/** Marks per action, counting only the selected devices; independent of the action selection. */
export function actionCounts(dots: readonly DotRecord[], selectedEndpoints: ReadonlySet<string> | null): Map<string, number> {
  const counts = new Map<string, number>();
  for (const d of dots) {
    if (selectedEndpoints != null && !selectedEndpoints.has(endpointKey(d))) continue;
    counts.set(d.action, (counts.get(d.action) ?? 0) + 1);
  }
  return counts;
}

/** Marks per device key, counting only the selected actions; independent of the device selection. */
export function endpointCounts(dots: readonly DotRecord[], selectedActions: ReadonlySet<string> | null): Map<string, number> {
  const counts = new Map<string, number>();
  for (const d of dots) {
    if (selectedActions != null && !selectedActions.has(d.action)) continue;
    const key = endpointKey(d);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}

export function countTotal(counts: ReadonlyMap<string, number>): number {
  let total = 0;
  for (const n of counts.values()) total += n;
  return total;
}

export interface Score {
  home: number;
  away: number;
  side: ScoreSide;
}

/** The score after each dot linked to a known score update. */
export function scoreByDot(marks: MarkerData): Map<DotId, Score> {
  const updates = new Map((marks.scoreUpdates ?? []).map((u) => [u.eventUuid, u]));
  const scores = new Map<DotId, Score>();
  for (const d of marks.dotRecords) {
    if (d.linkedScoreEventUuid == null) continue;
    const u = updates.get(d.linkedScoreEventUuid);
    if (u) scores.set(d.id, { home: u.scoreHomeAfter, away: u.scoreAwayAfter, side: u.side });
  }
  return scores;
}
