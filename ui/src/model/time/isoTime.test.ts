import { describe, expect, it } from "vitest";
import { formatUtcTime, parseTimeText } from "./isoTime";

// Local times are read in the machine's zone; pin one without daylight saving.
process.env.TZ = "Asia/Shanghai";

describe("parseTimeText", () => {
  it.each([
    ["2024-05-01", Date.UTC(2024, 4, 1)],
    ["2024-05-01T10:00:00.000Z", Date.UTC(2024, 4, 1, 10)],
    ["2024-05-01T10:00Z", Date.UTC(2024, 4, 1, 10)],
    ["2024-05-01T10:00:00.123456789Z", Date.UTC(2024, 4, 1, 10, 0, 0, 123)],
    ["2024-05-01T10:00:00.5Z", Date.UTC(2024, 4, 1, 10, 0, 0, 500)],
    ["2024-05-01T18:00:00+08:00", Date.UTC(2024, 4, 1, 10)],
    ["2024-05-01T05:30:00-04:30", Date.UTC(2024, 4, 1, 10)],
    ["2024-05-01T18:00:00", Date.UTC(2024, 4, 1, 10)], // local, UTC+8
    ["2024-05-01T18:00", Date.UTC(2024, 4, 1, 10)],
    ["2024-02-29T00:00:00Z", Date.UTC(2024, 1, 29)],
    ["2024-05-01T24:00:00Z", Date.UTC(2024, 4, 2)],
    ["0001-01-01T00:00:00Z", -62_135_596_800_000],
    ["2024-05-01T24:00:00.000Z", Date.UTC(2024, 4, 2)],
    ["2024-05-01T10:00:00.12Z", Date.UTC(2024, 4, 1, 10, 0, 0, 120)],
    ["2024-05-01T10:00:00.5", Date.UTC(2024, 4, 1, 2, 0, 0, 500)], // local, UTC+8
    ["2024-05-01T10:00+08:00", Date.UTC(2024, 4, 1, 2)],
  ])("%s converts", (text, ms) => expect(parseTimeText(text)).toBe(ms));

  it.each([
    "",
    "2024-5-1",
    "2024-05-01 10:00:00Z",
    "2024-05-01T10Z",
    "2024-05-01T10:00:00.Z",
    "2023-02-29",
    "2024-13-01",
    "2024-05-01T25:00Z",
    "2024-05-01T24:00:01Z",
    "2024-05-01T10:60Z",
    "2024-05-01T10:00:60Z",
    "2024-05-01T10:00:00+0800",
    "2024-05-01Z",
    "May 1, 2024",
    "1714557600000",
    " 2024-05-01",
    "2024-05-01t10:00:00z",
    "2024-05-01T24:00:00.001Z",
    "2024-05-01T10:00:00Z\n",
    "2024-05-01T",
    "2024-05-01T10:00:",
    "2024-05-01T10:0",
    "2024-05-01T10:00:00+08",
    "2024-05-01T10:00:00+08:00Z",
    "2024-05-01T10:00:00+24:00",
    "2024-05-01T10:00:00Z+08:00",
    "+2024-05-01",
    "２０２４-05-01",
    "2024-05-01T10:00:00.1.2Z",
  ])("%j gives no time", (text) => expect(parseTimeText(text)).toBeNull());
});

describe("formatUtcTime", () => {
  it.each([
    [0, "1970-01-01T00:00:00.000Z"],
    [1_714_557_600_123.9, "2024-05-01T10:00:00.123Z"],
    [-1.9, "1969-12-31T23:59:59.999Z"],
  ])("%d -> %s", (ms, text) => expect(formatUtcTime(ms)).toBe(text));

  it("writes the last time there is and refuses the next", () => {
    expect(formatUtcTime(8.64e15)).toBe("+275760-09-13T00:00:00.000Z");
    expect(formatUtcTime(8.64e15 + 0.5)).toBe("+275760-09-13T00:00:00.000Z");
    expect(() => formatUtcTime(8.64e15 + 1)).toThrow(RangeError);
    expect(() => formatUtcTime(-8.64e15 - 1)).toThrow(RangeError);
    expect(() => formatUtcTime(Number.NaN)).toThrow(RangeError);
  });

  it("round-trips through parseTimeText", () => {
    const t = Date.UTC(2031, 6, 4, 23, 59, 58, 7);
    expect(parseTimeText(formatUtcTime(t))).toBe(t);
  });
});
