// @vitest-environment happy-dom
import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useRowWindow } from "./useRowWindow";

// Without the page's stylesheet the window takes a 600 px box of 28 px rows:
// 22 rows are in view, 8 more are made below it.
const IN_VIEW = 22;
const WITH_SPARE = 30;

describe("useRowWindow", () => {
  it.each([
    ["a table that appears with its rows", [1_000]],
    ["a table whose rows come after it appeared empty", [0, 1_000]],
  ])("%s makes only the rows in view in its first frame, the spare rows below once it is painted", async (_, counts) => {
    const { result, rerender } = renderHook(({ count }) => useRowWindow(count, "test-scroll"), { initialProps: { count: counts[0] } });
    for (const count of counts.slice(1)) rerender({ count });
    expect(result.current).toMatchObject({ first: 0, last: IN_VIEW, padBottom: (1_000 - IN_VIEW) * 28 });
    await waitFor(() => expect(result.current).toMatchObject({ first: 0, last: WITH_SPARE, padBottom: (1_000 - WITH_SPARE) * 28 }));
  });

  it("keeps the spare rows when the rows of a painted table change, and waits for a paint again after it was emptied", async () => {
    const { result, rerender } = renderHook(({ count }) => useRowWindow(count, "test-scroll"), { initialProps: { count: 1_000 } });
    await waitFor(() => expect(result.current.last).toBe(WITH_SPARE));
    rerender({ count: 500 });
    expect(result.current.last).toBe(WITH_SPARE);
    act(() => rerender({ count: 0 }));
    expect(result.current.last).toBe(0);
    rerender({ count: 1_000 });
    expect(result.current.last).toBe(IN_VIEW);
    await waitFor(() => expect(result.current.last).toBe(WITH_SPARE));
  });
});
