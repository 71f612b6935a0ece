import { describe, expect, it } from "vitest";
import { loopRestartMs } from "./playbackLoop";

describe("loopRestartMs", () => {
  const loop = { videoId: "a", startMs: 10_000, endMs: 20_000 };
  it.each([
    // loop, video, position -> restart
    [loop, "a", 20_001, 10_000],
    [loop, "a", 20_000, null],
    [loop, "a", 5_000, null],
    [loop, "b", 25_000, null],
    [null, "a", 25_000, null],
  ])("%#: %s at %d", (range, id, position, restart) => {
    expect(loopRestartMs(range, id, position)).toBe(restart);
  });
});
