// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { createPageStores, StoresContext, type PageStores } from "../kit/stores";
import { candidate, marks, video } from "../model/testing/fixtures";
import { EditorScreen } from "./EditorScreen";

afterEach(cleanup);

function mount(setup: (s: PageStores) => void = () => {}) {
  const stores = createPageStores();
  setup(stores);
  const view = render(
    <StoresContext.Provider value={stores}>
      <EditorScreen dragTarget={null} />
    </StoresContext.Provider>,
  );
  return { stores, ...view };
}

/** One active 25 fps video, stored playhead at 1000 ms. */
function withVideo(s: PageStores) {
  s.project.getState().addVideo(video("A", { avgFpsNum: 25, avgFpsDen: 1 }));
  s.editor.getState().requestSeek("A", 1_000);
}

function press(key: string, target: EventTarget = window) {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  act(() => {
    target.dispatchEvent(event);
  });
  return event.defaultPrevented;
}

describe("EditorScreen keys", () => {
  it("steps a frame from the stored playhead and pauses", () => {
    const { stores } = mount(withVideo);
    stores.editor.getState().setPlaying(true);
    expect(press("ArrowRight")).toBe(true);
    expect(stores.editor.getState()).toMatchObject({ isPlaying: false, playheadMs: 1_040, pendingSeekMs: 1_040 });
  });

  it("toggles playback with Space even on a focused button, and prevents its click", () => {
    const { stores } = mount(withVideo);
    const button = screen.getByRole("button", { name: /导入视频目录/ });
    button.focus();
    expect(press(" ", button)).toBe(true);
    expect(stores.editor.getState().isPlaying).toBe(true);
    press(" ", button);
    expect(stores.editor.getState().isPlaying).toBe(false);
  });

  it.each([
    ["an input", () => Object.assign(document.createElement("input"), { type: "number" })],
    ["a textarea", () => document.createElement("textarea")],
    ["inside editable content", () => {
      const box = document.createElement("div");
      box.setAttribute("contenteditable", "true");
      box.appendChild(document.createElement("span"));
      return box;
    }],
  ])("leaves keys typed into %s alone", (_name, make) => {
    const { stores, container } = mount(withVideo);
    const field = make();
    container.appendChild(field);
    const target = field.firstElementChild ?? field;
    for (const key of [" ", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"]) expect(press(key, target)).toBe(false);
    expect(stores.editor.getState()).toMatchObject({ isPlaying: false, playheadMs: 1_000 });
  });

  it("without a video keeps the arrows' default but still takes Space and Up/Down", () => {
    const { stores } = mount();
    expect(press("ArrowLeft")).toBe(false);
    expect(press("ArrowRight")).toBe(false);
    expect(press(" ")).toBe(true);
    expect(press("ArrowDown")).toBe(true);
    expect(stores.editor.getState()).toMatchObject({ isPlaying: false, pendingSeekMs: null });
  });

  it("jumps to the next candidate with Down and leaves other keys alone", () => {
    const { stores } = mount((s) => {
      withVideo(s);
      s.project.getState().setMarker("/m.json", "m.json", marks([], [candidate("c", 12_000)]));
    });
    expect(press("ArrowDown")).toBe(true);
    expect(stores.editor.getState().playheadMs).toBe(12_000);
    expect(press("1")).toBe(false);
  });

  it("listens only while the screen is shown", () => {
    const { stores, unmount } = mount(withVideo);
    unmount();
    expect(press(" ")).toBe(false);
    expect(stores.editor.getState().isPlaying).toBe(false);
  });
});

describe("EditorScreen layout", () => {
  it("shows every empty state before anything is loaded", () => {
    mount();
    for (const text of ["选择或拖入打点文件", ".kest / .json / .txt", "选择或拖入视频文件", "可添加多个视频生成多视角合集",
      "选择一个视频开始预览", "导入视频与打点文件后显示时间轴"]) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    const start = screen.getByRole("button", { name: "请先安装 FFmpeg" }) as HTMLButtonElement;
    expect(start.disabled).toBe(true);
  });

  it("shows the grid with two videos in grid mode and the single player again after a removal", () => {
    const { stores } = mount((s) => {
      s.project.getState().addVideo(video("A"));
      s.project.getState().addVideo(video("B"));
      s.editor.getState().setPreviewMode("grid");
    });
    expect(screen.getByTestId("player-area").dataset.mode).toBe("grid");
    act(() => stores.project.getState().removeVideo("B"));
    expect(screen.getByTestId("player-area").dataset.mode).toBe("single");
  });

  it("shows outside names as text with the whole name as tooltip", () => {
    const name = '<img src=x onerror="window.__x=1">很长的比赛录像文件名称_第一节_主机位_2024-05-01.mp4';
    mount((s) => s.project.getState().addVideo(video("A", { fileName: name })));
    const row = screen.getByText(name);
    expect(row.getAttribute("title")).toBe(name);
    expect(document.querySelector("img")).toBeNull();
  });
});
