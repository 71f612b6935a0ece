// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../App";
import { AccountContext, createAccount } from "../account/account";
import { DRAG_DROP_EVENT } from "../bridge/dragDrop";
import { setNativeHost } from "../bridge/native";
import { createPageStores, StoresContext, type PageStores } from "../kit/stores";
import type { VideoMetadata } from "../model";
import { fakeNativeHost } from "../testing/fakeNativeHost";
import { video } from "../model/testing/fixtures";
import { RELEASE_DELAY_MS, RELEASE_MEMORY } from "./memoryRelease";

const meta: VideoMetadata = {
  durationMs: 4_000, width: 320, height: 240, rFpsNum: 25, rFpsDen: 1, avgFpsNum: 25, avgFpsDen: 1,
  vCodec: "h264", vProfile: "High", pixFmt: "yuv420p", sar: "1:1", rotation: 0, hasAudio: false,
  aCodec: null, aSampleRate: null, aChannels: null, aChannelLayout: null, creationTimeMs: null,
};

// The drag bridge subscribes once per run, so one host serves the whole file.
const host = fakeNativeHost();
const ffmpegFound = () => ({ check_ffmpeg: () => "ffmpeg version 5.1.6-0+deb12u1" });
// What every start asks of the host, beside what a test's own steps cause.
const START_UP = new Set(["check_ffmpeg", "secure_load_token"]);
const callsAfterStart = () => host.calls.filter(([n]) => !START_UP.has(n));
beforeAll(() => setNativeHost(host));
beforeEach(() => {
  host.commands = ffmpegFound();
});
afterEach(() => {
  cleanup();
  host.calls.length = 0;
});

function mount(setup: (s: PageStores) => void = () => {}) {
  const stores = createPageStores();
  setup(stores);
  render(
    <StoresContext.Provider value={stores}>
      <AccountContext.Provider value={createAccount()}>
        <App />
      </AccountContext.Provider>
    </StoresContext.Provider>,
  );
  return stores;
}

const drag = (payload: unknown) => act(() => host.emit(DRAG_DROP_EVENT, payload));
const at = { x: 1, y: 1 };

describe("App start", () => {
  it("shows FFmpeg ✓ with the version as tooltip once the check answers", async () => {
    mount();
    const status = await screen.findByText("FFmpeg ✓");
    expect(status.getAttribute("title")).toBe("ffmpeg version 5.1.6-0+deb12u1");
    expect(screen.getByRole("button", { name: "请选择视频和打点文件" })).toBeTruthy();
  });

  it("without FFmpeg shows the native text and keeps waiting; closing does not check again", async () => {
    host.commands.check_ffmpeg = () => Promise.reject("未找到 FFmpeg");
    const stores = mount();
    await screen.findByText("未找到 FFmpeg");
    expect(stores.exportJob.getState().error?.code).toBe("FFMPEG_NOT_FOUND");
    expect(screen.getByText("FFmpeg 检测中…")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(host.calls.filter(([n]) => n === "check_ffmpeg")).toHaveLength(1);
  });
});

describe("ErrorBanner", () => {
  it("shows the newest error's message only, and closing empties the slot", async () => {
    const stores = mount();
    act(() => stores.exportJob.getState().setError({ code: "VIDEO_LOAD_FAILED", message: "视频加载失败: 一" }));
    act(() => stores.exportJob.getState().setError({ code: "MARKER_PARSE_FAILED", message: "打点文件解析失败: <b>二</b>" }));
    const banner = await screen.findByRole("alert");
    expect(banner.textContent).toBe("⚠打点文件解析失败: <b>二</b>×");
    expect(banner.querySelector("b")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(stores.exportJob.getState().error).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("App drops", () => {
  it("tints the zone of the first dragged file and loads every video and mark file of the drop", async () => {
    host.commands.ffmpeg_probe = () => meta;
    const stores = mount();
    drag({ type: "enter", paths: ["/v/A.MP4", "/m/b.kest"], position: at });
    expect(screen.getByTestId("video-list").dataset.highlighted).toBe("true");
    expect(screen.getByTestId("marker-zone").dataset.highlighted).toBe("false");
    drag({ type: "over", position: at });
    expect(screen.getByTestId("video-list").dataset.highlighted).toBe("true");
    drag({ type: "drop", paths: ["/v/A.MP4", "/m/b.kest", "/a.b/c"], position: at });
    expect(screen.getByTestId("video-list").dataset.highlighted).toBe("false");
    await within(screen.getByTestId("video-list")).findByText("A.MP4");
    expect(stores.project.getState().videos.map((v) => v.path)).toEqual(["/v/A.MP4"]);
    // Both loaders start at once, without waiting for each other; "/a.b/c" reaches neither.
    // (The player's grant of the video that joined comes after them.)
    expect(callsAfterStart().filter(([n]) => n !== "allow_media_path")).toEqual([
      ["ffmpeg_probe", { videoPath: "/v/A.MP4" }],
      ["decrypt_kest_file", { filePath: "/m/b.kest" }],
    ]);
  });

  it("ignores a drop while an export runs and clears the tint", async () => {
    const stores = mount((s) => s.exportJob.getState().startProcessing());
    drag({ type: "enter", paths: ["/m/b.json"], position: at });
    expect(screen.getByTestId("marker-zone").dataset.highlighted).toBe("true");
    drag({ type: "drop", paths: ["/v/a.mp4", "/m/b.json"], position: at });
    expect(screen.getByTestId("marker-zone").dataset.highlighted).toBe("false");
    await new Promise((r) => setTimeout(r, 10));
    expect(callsAfterStart()).toEqual([]);
    expect(stores.project.getState().videos).toEqual([]);
  });

  it("loads a drop while the library shows, without leaving it", async () => {
    host.commands.ffmpeg_probe = () => meta;
    const stores = mount((s) => s.view.getState().setView("library"));
    drag({ type: "drop", paths: ["/v/a.mp4"], position: at });
    await waitFor(() => expect(stores.project.getState().videos).toHaveLength(1));
    expect(stores.view.getState().view).toBe("library");
    expect(screen.queryByTestId("video-list")).toBeNull();
  });

  it("stops handling drops once unmounted", async () => {
    host.commands.ffmpeg_probe = () => meta;
    const stores = mount();
    cleanup();
    drag({ type: "drop", paths: ["/v/a.mp4"], position: at });
    await new Promise((r) => setTimeout(r, 10));
    expect(stores.project.getState().videos).toEqual([]);
  });
});

describe("App memory", () => {
  it("asks the host to give memory back once the last video has gone, and not after unmounting", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      host.commands[RELEASE_MEMORY] = () => null;
      const releases = () => host.calls.filter(([n]) => n === RELEASE_MEMORY).length;
      const stores = mount();
      act(() => stores.project.getState().addVideo(video("a")));
      act(() => stores.project.getState().removeVideo("a"));
      act(() => vi.advanceTimersByTime(RELEASE_DELAY_MS));
      expect(releases()).toBe(1);

      act(() => stores.project.getState().addVideo(video("b")));
      cleanup();
      stores.project.getState().removeVideo("b");
      vi.advanceTimersByTime(RELEASE_DELAY_MS);
      expect(releases()).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
