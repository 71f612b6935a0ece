import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setNativeHost } from "../bridge/native";
import { createPageStores, type PageStores } from "../kit/stores";
import { video } from "../model/testing/fixtures";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { RELEASE_MEMORY, watchForEmptyProject } from "./memoryRelease";

const DELAY = 1_000;
let host: FakeNativeHost;
let stores: PageStores;
let stop: () => void;

const releases = () => host.calls.filter(([name]) => name === RELEASE_MEMORY).length;

beforeEach(() => {
  vi.useFakeTimers();
  host = fakeNativeHost({ [RELEASE_MEMORY]: () => null });
  setNativeHost(host);
  stores = createPageStores();
  stop = watchForEmptyProject(stores, DELAY);
});
afterEach(() => {
  stop();
  setNativeHost(null);
  vi.useRealTimers();
});

function addTwoThenRemoveBoth() {
  const { addVideo, removeVideo } = stores.project.getState();
  addVideo(video("a"));
  addVideo(video("b"));
  removeVideo("a");
  removeVideo("b");
}

describe("giving memory back once the project is empty", () => {
  it("asks once, after the delay, when the last video is removed", () => {
    addTwoThenRemoveBoth();
    vi.advanceTimersByTime(DELAY - 1);
    expect(releases()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(releases()).toBe(1);
    expect(host.calls.find(([name]) => name === RELEASE_MEMORY)?.[1]).toEqual({});
    // Later changes of other stores while the project stays empty ask nothing more.
    stores.editor.getState().setPlaying(false);
    stores.exportJob.getState().startProcessing();
    stores.exportJob.getState().resetJob();
    vi.advanceTimersByTime(10 * DELAY);
    expect(releases()).toBe(1);
  });

  it("asks nothing while the project has never held a video or still holds one", () => {
    stores.editor.getState().setPlaying(true);
    stores.editor.getState().setPlaying(false);
    stores.project.getState().setOutputMode("merged");
    vi.advanceTimersByTime(10 * DELAY);
    const { addVideo, removeVideo } = stores.project.getState();
    addVideo(video("a"));
    addVideo(video("b"));
    removeVideo("a");
    vi.advanceTimersByTime(10 * DELAY);
    expect(releases()).toBe(0);
  });

  it("is called off by a video added before the delay ends, and asks again after the next emptying", () => {
    addTwoThenRemoveBoth();
    vi.advanceTimersByTime(DELAY / 2);
    stores.project.getState().addVideo(video("c"));
    vi.advanceTimersByTime(10 * DELAY);
    expect(releases()).toBe(0);
    stores.project.getState().removeVideo("c");
    vi.advanceTimersByTime(DELAY);
    expect(releases()).toBe(1);
  });

  const running: Array<[string, (s: PageStores) => void, (s: PageStores) => void]> = [
    ["an export", (s) => s.exportJob.getState().startProcessing(),
      (s) => s.exportJob.getState().setCompleted("/out", 3, 0, null, null)],
    ["playback", (s) => s.editor.getState().setPlaying(true), (s) => s.editor.getState().setPlaying(false)],
  ];
  it.each(running)("waits while %s runs and asks once it stops", (_, start, end) => {
    start(stores);
    addTwoThenRemoveBoth();
    start(stores);
    vi.advanceTimersByTime(10 * DELAY);
    expect(releases()).toBe(0);
    end(stores);
    expect(releases()).toBe(1);
  });

  it("a failing host leaves the page as it was", async () => {
    host.commands[RELEASE_MEMORY] = () => Promise.reject("call refused");
    addTwoThenRemoveBoth();
    vi.advanceTimersByTime(DELAY);
    await vi.runAllTimersAsync();
    expect(releases()).toBe(1);
    expect(stores.exportJob.getState().error).toBeNull();
  });
});
