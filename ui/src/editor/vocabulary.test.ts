import { describe, expect, it } from "vitest";
import type { EndpointInfo } from "../model";
import { dot, marks } from "../model/testing/fixtures";
import {
  actionColorOf,
  actionCounts,
  deviceTypeIcon,
  deviceTypeLabel,
  endpointCounts,
  endpointDisplayName,
  scoreByDot,
} from "./vocabulary";

describe("device vocabulary", () => {
  it.each([
    ["ring", "指环", "⚪"],
    ["band", "手环", "🎽"],
    ["heart_rate_band", "心率带", "❤️"],
    ["single_button", "单键", "🔘"],
    ["unknown", "其他", "🎮"],
    [null, "其他", "🎮"],
    ["toString", "其他", "🎮"],
  ])("%s -> %s %s", (type, label, icon) => {
    expect([deviceTypeLabel(type), deviceTypeIcon(type)]).toEqual([label, icon]);
  });

  it.each([
    ["射门", "red"],
    ["三分", "orange"],
    ["default", "grey"],
    ["constructor", "grey"],
  ])("action %s is %s", (action, colour) => {
    expect(actionColorOf(action)).toBe(colour);
  });
});

describe("endpointDisplayName", () => {
  const endpoints: EndpointInfo[] = [
    { endpointId: "b1", deviceType: "band" },
    { endpointId: "b2", deviceType: "band", deviceName: "" },
    { endpointId: "b3", deviceType: "band", deviceName: "队长手环" },
    { endpointId: "r1", deviceType: "ring", deviceName: "小明的指环" },
    { endpointId: "unknown:unknown", deviceType: "unknown" },
  ];
  it.each([
    ["b1", "手环 1"],
    ["b2", "手环 2"],
    ["b3", "队长手环"],
    // the only one of its type: the type name even with a device name
    ["r1", "指环"],
    ["unknown:unknown", "其他"],
  ])("%s -> %s", (id, name) => {
    expect(endpointDisplayName(endpoints.find((e) => e.endpointId === id)!, endpoints)).toBe(name);
  });
});

describe("filter counts", () => {
  const dots = [
    dot(1, 1_000, "射门", { endpointId: "a" }),
    dot(2, 2_000, "射门", { endpointId: "b" }),
    dot(3, 3_000, "进球", { endpointId: "a" }),
    dot(4, 4_000, "进球"),
  ];

  it("counts actions over the selected devices only, every mark of the file otherwise", () => {
    expect(actionCounts(dots, null)).toEqual(new Map([["射门", 2], ["进球", 2]]));
    expect(actionCounts(dots, new Set(["a"]))).toEqual(new Map([["射门", 1], ["进球", 1]]));
    expect(actionCounts(dots, new Set(["unknown:unknown"]))).toEqual(new Map([["进球", 1]]));
  });

  it("counts devices over the selected actions only, unnamed devices under their unknown key", () => {
    expect(endpointCounts(dots, new Set(["进球"]))).toEqual(new Map([["a", 1], ["unknown:unknown", 1]]));
    expect(endpointCounts(dots, new Set())).toEqual(new Map());
  });
});

describe("scoreByDot", () => {
  it("scores only dots linked to a known update, keeping number and text ids apart", () => {
    const m = {
      ...marks([
        dot(5, 1_000, "进球", { linkedScoreEventUuid: "s1" }),
        dot("5", 2_000, "进球", { linkedScoreEventUuid: "missing" }),
        dot(6, 3_000, "进球"),
      ]),
      scoreUpdates: [{ eventUuid: "s1", tRelMs: 1_000, side: "away" as const, scoreHomeAfter: 2, scoreAwayAfter: 3 }],
    };
    expect(scoreByDot(m)).toEqual(new Map([[5, { home: 2, away: 3, side: "away" }]]));
  });
});
