import { describe, expect, it } from "vitest";
import { dot } from "../testing/fixtures";
import { sameDots } from "./sameDots";

describe("sameDots", () => {
  const game = [dot(1, 5_000), dot(2, 9_000, "进球")];
  it.each([
    ["the same dots read again", [dot(1, 5_000), dot(2, 9_000, "进球")], true],
    ["another time for dot 1", [dot(1, 6_000), dot(2, 9_000, "进球")], false],
    ["another action for dot 2", [dot(1, 5_000), dot(2, 9_000)], false],
    ["the text id 1 for the number 1", [dot("1", 5_000), dot(2, 9_000, "进球")], false],
    ["one dot more", [...game, dot(3, 12_000)], false],
  ])("%s: %s", (_name, other, same) => {
    expect(sameDots(game, other)).toBe(same);
  });
});
