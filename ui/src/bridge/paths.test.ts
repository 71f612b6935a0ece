import { describe, expect, it } from "vitest";
import { joinPath } from "./paths";

describe("joinPath", () => {
  it.each([
    [["/home/u/.local/share/com.kestrova.studio", "media", "abc"], "/home/u/.local/share/com.kestrova.studio/media/abc"],
    [["/data/", "/media/", "x/"], "/data/media/x"],
    [["/", "media"], "/media"],
    [["/data", ""], "/data"],
    [["rel", "a"], "rel/a"],
  ])("%j -> %s", (parts, expected) => {
    expect(joinPath(...(parts as string[]))).toBe(expected);
  });
});
