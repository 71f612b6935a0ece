import { describe, expect, it } from "vitest";
import { dot, marks } from "../model/testing/fixtures";
import type { MarkerData } from "../model";
import type { CameraGroup } from "../media/venue/cameraGroups";
import { venueManifestFrom } from "../media/venue/venueManifest";
import {
  cameraName,
  cameraRowDetail,
  importButtonText,
  importFailureLine,
  importSuccessLine,
  importSummary,
  localDateTimeText,
} from "./venueImportTexts";

process.env.TZ = "Asia/Shanghai";

const H = 3_600_000;
const T12 = Date.UTC(2024, 5, 1, 4); // 12:00 local

/** Files every 30 minutes from 12:00; a null time leaves that file's name untimed. */
function group(count: number, untimed = false): CameraGroup {
  return {
    cameraId: "A",
    segments: Array.from({ length: count }, (_, i) => ({
      path: `/v/A_${i}.mp4`,
      fileName: `A_${i}.mp4`,
      startTimeMs: untimed ? null : T12 + i * H / 2,
    })),
  };
}

const marksAt = (...times: number[]): MarkerData => marks(times.map((t, i) => dot(i, 0, "射门", {}, t)));

describe("cameraRowDetail", () => {
  it.each<[string, CameraGroup, MarkerData | null, string]>([
    // Marks 15:00-15:10 with the 30-minute margin: the files from 14:00 to 15:30 of twelve stay.
    ["pre-filtered by the marks", group(12), marksAt(T12 + 3 * H, T12 + 3 * H + 10 * 60_000),
      `4/12 段（已按打点时间窗预筛） · 起拍 ${localDateTimeText(T12 + 2 * H)}`],
    ["no marks", group(3), null, `3/3 段 · 起拍 ${localDateTimeText(T12)}`],
    ["untimed names, with marks", group(5, true), marksAt(T12), "5/5 段 · ⚠ 文件名无时间戳，导入后需手动校准偏移"],
    ["no segment left", group(2), marksAt(T12 - 5 * H), "0/2 段（已按打点时间窗预筛） · "],
  ])("%s", (_name, g, marks, text) => expect(cameraRowDetail(g, marks)).toBe(text));

  it("writes the start as a local date and time", () => {
    expect(localDateTimeText(T12)).toBe(new Date(2024, 5, 1, 12).toLocaleString());
  });
});

describe("dialog texts", () => {
  it("names a camera by the manifest's label, else by its id", () => {
    const manifest = venueManifestFrom({ cameras: [{ camera_id: "A", label: "北侧看台" }] });
    expect(cameraName(group(1), manifest)).toBe("北侧看台");
    expect(cameraName({ cameraId: "B", segments: [] }, manifest)).toBe("B");
  });

  it.each<[boolean, boolean, string]>([
    [false, false, "A（3 段）"],
    [true, false, "A（3 段，已套用上次校准）"],
    [false, true, "A（3 段，时间锚定为推测值，建议播放核对后手动微调）"],
    [true, true, "A（3 段，已套用上次校准，时间锚定为推测值，建议播放核对后手动微调）"],
  ])("success line, memory %s, assumed %s", (offsetFromMemory, lowConfidenceAnchor, text) => {
    expect(importSuccessLine({ cameraId: "A", segmentCount: 3, offsetFromMemory, lowConfidenceAnchor })).toBe(text);
  });

  it.each<[unknown, string]>([
    [new Error("机位 B 没有与打点时间窗重叠的分段"), "B: 机位 B 没有与打点时间窗重叠的分段"],
    ["视频探测失败: x", "B: 视频探测失败: x"],
  ])("failure line of %s", (failure, text) => expect(importFailureLine("B", failure)).toBe(text));

  it.each<[string[], string[], string]>([
    [["A（2 段）"], [], "已导入 1 个机位：A（2 段）"],
    [["A（2 段）", "B（1 段）"], [], "已导入 2 个机位：A（2 段）、B（1 段）"],
    [["A（2 段）"], ["B: x"], "已导入 1 个机位：A（2 段）；失败 1 个：B: x"],
    [[], ["A: x", "B: y"], "已导入 0 个机位；失败 2 个：A: x；B: y"],
  ])("summary %#", (ok, failed, text) => expect(importSummary(ok, failed)).toBe(text));

  it("counts the ticked cameras on the button", () => expect(importButtonText(0)).toBe("导入 0 个机位"));
});
