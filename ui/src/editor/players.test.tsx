// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPageStores, StoresContext, type PageStores } from "../kit/stores";
import { setNativeHost } from "../bridge/native";
import { UNPLAYABLE_TEXT } from "../media/usePreviewSource";
import { playheadBus } from "../media/playheadBus";
import { video } from "../model/testing/fixtures";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { PlayerArea } from "./PlayerArea";

let host: FakeNativeHost;

beforeEach(() => {
  host = fakeNativeHost({ allow_media_path: () => null, ensure_preview_proxy: () => "/cache/proxies/0123456789abcdef.mp4" });
  host.mediaBase = async () => "http://m/";
  setNativeHost(host);
});

afterEach(() => {
  cleanup();
  setNativeHost(null);
});

function mount(setup: (s: PageStores) => void, { strict = false } = {}) {
  const stores = createPageStores();
  setup(stores);
  const area = (
    <StoresContext.Provider value={stores}>
      <PlayerArea />
    </StoresContext.Provider>
  );
  render(strict ? <StrictMode>{area}</StrictMode> : area);
  return stores;
}

function activeVideo(s: PageStores, fields: Parameters<typeof video>[1] = {}) {
  s.project.getState().addVideo(video("A", { durationMs: 13_000, avgFpsNum: 25, avgFpsDen: 1, ...fields }));
  s.editor.getState().setActiveVideo("A");
}

/** Pretends the element has loaded its metadata. */
function loaded(el: HTMLMediaElement) {
  Object.defineProperty(el, "readyState", { configurable: true, get: () => 1 });
  fireEvent(el, new Event("loadedmetadata"));
}

const picture = () => screen.findByTestId("single-video") as Promise<HTMLVideoElement>;

describe("SinglePlayer", () => {
  it("plays a direct file, retries once as a proxy when it cannot be decoded, then gives up", async () => {
    mount((s) => activeVideo(s));
    const direct = await picture();
    expect(direct.getAttribute("src")).toBe("http://m/%2Fvideos%2FA.mp4");
    expect(screen.queryByText("预览代理 · 导出用原片")).toBeNull();
    fireEvent.error(direct);
    const proxied = await screen.findByText("预览代理 · 导出用原片");
    expect(host.calls.filter(([n]) => n === "ensure_preview_proxy")).toHaveLength(1);
    expect((await picture()).getAttribute("src")).toBe("http://m/%2Fcache%2Fproxies%2F0123456789abcdef.mp4");
    expect(proxied).toBeTruthy();
    fireEvent.error(await picture());
    expect(await screen.findByText(UNPLAYABLE_TEXT)).toBeTruthy();
  });

  it("shows a split recording's joining progress, then applies a waiting seek on the joined file's time", async () => {
    let finish!: (path: string) => void;
    host.commands.ensure_preview_proxy = ({ videoPath }) =>
      videoPath === "/c/1.mp4" ? "/p/1.mp4" : new Promise<string>((r) => (finish = r));
    host.commands.path_exists = () => false;
    host.commands.ffmpeg_merge = ({ outputPath }) => outputPath;
    const segments = [
      { path: "/c/1.mp4", startMs: 0, durationMs: 3_000 },
      { path: "/c/2.mp4", startMs: 10_000, durationMs: 3_000 },
    ];
    const stores = mount((s) => activeVideo(s, { path: "/c/1.mp4", segments }));
    await screen.findByText(/^正在生成预览/);
    act(() => host.emit("preview-proxy-progress", { video_path: "/c/2.mp4", ratio: 0.25 }));
    expect(screen.getByText("正在生成预览（63%）")).toBeTruthy();
    expect(screen.getByText(/^分段录制需先拼成一条预览/)).toBeTruthy();
    expect((screen.getByTestId("proxy-progress").querySelector(".progress-fill") as HTMLElement).style.width).toBe("63%");
    act(() => stores.editor.getState().requestSeek("A", 11_000));
    finish("/p/2.mp4");
    const el = await picture();
    expect(el.getAttribute("src")).toBe("http://m/%2Fp%2Fvirtual_1_2.mp4");
    expect(stores.editor.getState().pendingSeekMs).toBe(11_000);
    loaded(el);
    expect(el.currentTime).toBe(4);
    expect(stores.editor.getState().pendingSeekMs).toBeNull();
  });

  it("stores and publishes the position on pause", async () => {
    const stores = mount((s) => activeVideo(s));
    const el = await picture();
    const heard: Array<[string, number]> = [];
    const unsubscribe = playheadBus.subscribe((id, ms) => heard.push([id, ms]));
    el.currentTime = 2.5;
    act(() => stores.editor.getState().setPlaying(true));
    fireEvent.pause(el);
    expect(stores.editor.getState()).toMatchObject({ isPlaying: false, playheadMs: 2_500 });
    expect(heard.at(-1)).toEqual(["A", 2_500]);
    unsubscribe();
  });

  it("shows the empty box without an active video", () => {
    mount((s) => s.project.getState().addVideo(video("A")));
    expect(screen.getByText("选择一个视频开始预览")).toBeTruthy();
    expect(screen.queryByTestId("transport-bar")).toBeNull();
  });
});

describe("TransportBar", () => {
  it("steps from the stored playhead and stops playback", async () => {
    const stores = mount((s) => {
      activeVideo(s);
      s.editor.getState().requestSeek("A", 1_000);
      s.editor.getState().setPlaying(true);
    });
    fireEvent.click(screen.getByTitle("下一帧（→）"));
    expect(stores.editor.getState()).toMatchObject({ isPlaying: false, playheadMs: 1_040 });
    fireEvent.click(screen.getByTitle("上一帧（←）"));
    fireEvent.click(screen.getByTitle("上一帧（←）"));
    expect(stores.editor.getState().playheadMs).toBe(960);
  });

  it("writes published positions of its own video into the time text", () => {
    mount((s) => activeVideo(s));
    const time = screen.getByTestId("transport-time");
    expect(time.textContent).toBe("00:00.0 / 00:13.0");
    act(() => playheadBus.publish("A", 61_250));
    expect(time.textContent).toBe("01:01.2 / 00:13.0");
    act(() => playheadBus.publish("B", 5_000));
    expect(time.textContent).toBe("01:01.2 / 00:13.0");
  });

  it("offers the grid switch from two videos on and swaps the players", () => {
    const stores = mount((s) => activeVideo(s));
    expect(screen.queryByText("⊞ 多机位")).toBeNull();
    act(() => stores.project.getState().addVideo(video("B")));
    fireEvent.click(screen.getByText("⊞ 多机位"));
    expect(stores.editor.getState().previewMode).toBe("grid");
    expect(screen.getByTestId("grid-player")).toBeTruthy();
    expect(screen.getByText("⊞ 多机位").getAttribute("data-active")).toBe("true");
  });
});

describe("GridPlayer", () => {
  it("shows four of five videos with the active fifth in the last tile", async () => {
    mount((s) => {
      for (const id of ["a", "b", "c", "d", "e"]) s.project.getState().addVideo(video(id));
      s.editor.getState().setActiveVideo("e");
      s.editor.getState().setPreviewMode("grid");
    });
    const tiles = await screen.findAllByTestId("grid-tile");
    expect(tiles.map((t) => t.querySelector(".player-label-top-left")!.textContent)).toEqual([
      "A · a.mp4", "B · b.mp4", "C · c.mp4", "E · 主机位",
    ]);
    expect(screen.getByText("仅显示前 4 路（共 5 路）")).toBeTruthy();
  });

  it("makes a clicked follower the master at the same moment of the match, keeping playback", async () => {
    const stores = mount((s) => {
      s.project.getState().addVideo(video("a", { timeOffsetMs: 1_000 }));
      s.project.getState().addVideo(video("b", { timeOffsetMs: -2_000 }));
      s.editor.getState().setActiveVideo("a");
      s.editor.getState().setPreviewMode("grid");
    });
    await screen.findAllByText("加载中…").catch(() => undefined);
    const masterEl = await waitForTileVideo("a");
    masterEl.currentTime = 11;
    act(() => stores.editor.getState().setPlaying(true));
    fireEvent.click(screen.getAllByTestId("grid-tile")[1]);
    expect(stores.editor.getState()).toMatchObject({ activeVideoId: "b", playheadMs: 8_000, pendingSeekMs: 8_000, isPlaying: true });
  });

  it("keeps the moment when a camera is chosen by its card or its timeline name", async () => {
    const stores = mount((s) => {
      s.project.getState().addVideo(video("a", { timeOffsetMs: 1_000 }));
      s.project.getState().addVideo(video("b", { timeOffsetMs: -2_000 }));
      s.editor.getState().setActiveVideo("a");
      s.editor.getState().setPreviewMode("grid");
    });
    const masterEl = await waitForTileVideo("a");
    loaded(masterEl);
    masterEl.currentTime = 11;
    act(() => stores.editor.getState().setActiveVideo("b"));
    expect(stores.editor.getState()).toMatchObject({ activeVideoId: "b", playheadMs: 8_000, pendingSeekMs: 8_000 });
  });

  it("leaves the tiles' elements where they are in the page when the cameras change places", async () => {
    const stores = mount((s) => {
      for (const id of ["a", "b", "c"]) s.project.getState().addVideo(video(id));
      s.editor.getState().setActiveVideo("a");
      s.editor.getState().setPreviewMode("grid");
    });
    const els = [await waitForTileVideo("a"), await waitForTileVideo("b"), await waitForTileVideo("c")];
    act(() => stores.project.getState().moveVideoDown("a"));
    const tiles = screen.getAllByTestId("grid-tile");
    expect(tiles.map((t) => t.querySelector("video"))).toEqual(els);
    expect(tiles.map((t) => t.style.order)).toEqual(["1", "0", "2"]);
    expect(tiles.map((t) => t.querySelector(".player-label-top-left")!.textContent)).toEqual(["B · 主机位", "A · b.mp4", "C · c.mp4"]);
  });

  it("keeps a follower silent when the player unmutes it, and leaves the master heard", async () => {
    mount((s) => {
      s.project.getState().addVideo(video("a"));
      s.project.getState().addVideo(video("b"));
      s.editor.getState().setActiveVideo("a");
      s.editor.getState().setPreviewMode("grid");
    });
    const [master, follower] = [await waitForTileVideo("a"), await waitForTileVideo("b")];
    expect([master.muted, follower.muted]).toEqual([false, true]);
    for (const el of [master, follower]) {
      el.muted = false;
      fireEvent(el, new Event("volumechange"));
    }
    expect([master.muted, follower.muted]).toEqual([false, true]);
  });

  it("leaves number keys alone while no angle can be chosen", () => {
    mount((s) => {
      s.project.getState().addVideo(video("a"));
      s.project.getState().addVideo(video("b"));
      s.editor.getState().setActiveVideo("a");
      s.editor.getState().setPreviewMode("grid");
    });
    const key = new KeyboardEvent("keydown", { key: "2", bubbles: true, cancelable: true });
    act(() => {
      window.dispatchEvent(key);
    });
    expect(key.defaultPrevented).toBe(false);
  });
});

describe("a picture the player takes away", () => {
  function grid(s: PageStores) {
    s.project.getState().addVideo(video("a"));
    s.project.getState().addVideo(video("b"));
    s.editor.getState().setActiveVideo("a");
    s.editor.getState().setPreviewMode("grid");
  }
  const tilePictures = async () => [await waitForTileVideo("a"), await waitForTileVideo("b")];
  const cases: Array<[string, (s: PageStores) => void, () => Promise<HTMLVideoElement[]>, (s: PageStores) => void]> = [
    ["the active video is removed", (s) => activeVideo(s), async () => [await picture()], (s) => s.project.getState().removeVideo("A")],
    [
      "another video becomes active",
      (s) => {
        activeVideo(s);
        s.project.getState().addVideo(video("B"));
      },
      async () => [await picture()],
      (s) => s.editor.getState().setActiveVideo("B"),
    ],
    ["the grid is switched off", grid, tilePictures, (s) => s.editor.getState().setPreviewMode("single")],
  ];

  it.each(cases)("lets go of its media when %s", async (_, setup, pictures, change) => {
    const stores = mount(setup);
    const els = await pictures();
    const loads = els.map((el) => vi.spyOn(el, "load"));
    act(() => change(stores));
    await act(async () => {});
    for (const [i, el] of els.entries()) {
      expect(el.isConnected).toBe(false);
      expect(el.hasAttribute("src")).toBe(false);
      expect(loads[i]).toHaveBeenCalledOnce();
    }
  });

  it("keeps the source of a picture still shown, though React lets go of its ref and takes it again", async () => {
    mount((s) => activeVideo(s), { strict: true });
    const el = await picture();
    await act(async () => {});
    expect(el.isConnected).toBe(true);
    expect(el.getAttribute("src")).toBe("http://m/%2Fvideos%2FA.mp4");
  });
});

async function waitForTileVideo(id: string): Promise<HTMLVideoElement> {
  for (let i = 0; i < 50; i++) {
    const el = document.querySelector(`video[data-video-id="${id}"]`);
    if (el) return el as HTMLVideoElement;
    await act(() => new Promise((r) => setTimeout(r, 10)));
  }
  throw new Error(`no picture for ${id}`);
}
