import { afterEach, describe, expect, it, vi } from "vitest";
import { clipFileName, MAX_FILE_NAME_BYTES, mergedFileName, sanitizeActionName } from "./outputNames";
import { baseName, fileExtension } from "./pathPieces";
import { formatBytes } from "./sizeText";

const utf8 = (s: string) => new TextEncoder().encode(s).length;

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1280, "1.3 KB"],
    [1024 ** 2 - 1, "1024.0 KB"],
    [1024 ** 2, "1.0 MB"],
    [1.25 * 1024 ** 2, "1.3 MB"],
    [1024 ** 3, "1.00 GB"],
    [1.125 * 1024 ** 3, "1.13 GB"],
  ])("%d -> %s", (n, text) => expect(formatBytes(n)).toBe(text));
});

describe("path pieces", () => {
  it.each([
    ["/v/A.MP4", "mp4"],
    ["clip", ""],
    ["/a.b/c", "b/c"],
    ["/v/game.final.mov", "mov"],
    ["/v/.hidden", "hidden"],
  ])("fileExtension(%s) = %j", (path, ext) => expect(fileExtension(path)).toBe(ext));

  it.each([
    ["/videos/a.mp4", "a.mp4"],
    ["/videos/", ""],
    ["a.mp4", "a.mp4"],
    // "\" is a file-name character on this platform, not a separator
    ["C:\\videos\\a.mp4", "C:\\videos\\a.mp4"],
    ["/in/a\\b.mp4", "a\\b.mp4"],
  ])("baseName(%j) = %j", (path, name) => expect(baseName(path)).toBe(name));
});

describe("output file names", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["../x", "___x"],
    ["a/b", "a_b"],
    ["射门", "射门"],
    ["😀进球", "__进球"],
    ["Dunk 3pt", "Dunk_3pt"],
    ["ｇ", "_"],
  ])("sanitizeActionName(%j) = %j", (action, safe) => expect(sanitizeActionName(action)).toBe(safe));

  it("stamps names with the current time", () => {
    vi.useFakeTimers();
    vi.setSystemTime(1_700_000_000_000);
    expect(clipFileName(3, "../射门")).toBe("clip_3_1700000000000____射门.mp4");
    expect(mergedFileName()).toBe("highlight_merged_1700000000000.mp4");
  });

  it("cuts a long action so the name stays within the file-name limit", () => {
    vi.useFakeTimers();
    vi.setSystemTime(1_700_000_000_000);
    const name = clipFileName(12, "超长动作名".repeat(40));
    expect(utf8(name)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
    expect(name).toMatch(/^clip_12_1700000000000_(超长动作名)+超?长?动?作?名?\.mp4$/);
    // one more character would not have fitted
    expect(utf8(name) + 3).toBeGreaterThan(MAX_FILE_NAME_BYTES);
    const ascii = clipFileName(0, "x".repeat(300));
    expect(utf8(ascii)).toBe(MAX_FILE_NAME_BYTES);
  });
});
