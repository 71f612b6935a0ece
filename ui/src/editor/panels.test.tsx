// @vitest-environment happy-dom
// Wiring of the editor's side panels: what a click calls, what a state shows.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPageStores, StoresContext, type PageStores } from "../kit/stores";
import { setNativeHost } from "../bridge/native";
import { dot, marks, video } from "../model/testing/fixtures";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { installPageStylesheet } from "../testing/pageStylesheet";
import { EditorScreen } from "./EditorScreen";

let host: FakeNativeHost;
beforeEach(() => {
  host = fakeNativeHost();
  setNativeHost(host);
});
afterEach(() => {
  cleanup();
  setNativeHost(null);
  vi.restoreAllMocks();
});

/** The commands the panels sent; the player's grant of the active video is its own business. */
function panelCalls() {
  return host.calls.filter(([name]) => name !== "allow_media_path");
}

function mount(setup: (s: PageStores) => void = () => {}) {
  const stores = createPageStores();
  stores.exportJob.getState().setFfmpegVersion("ffmpeg version 5.1");
  act(() => setup(stores));
  render(
    <StoresContext.Provider value={stores}>
      <EditorScreen dragTarget={null} />
    </StoresContext.Provider>,
  );
  return stores;
}

/** Two actions from two devices, far enough apart for separate clips. */
const game = marks([
  dot("d1", 15_000, "射门", { endpointId: "ring-1", deviceType: "ring" }),
  dot("d2", 40_000, "进球", { endpointId: "band-1", deviceType: "band" }),
]);

function twoVideos(s: PageStores) {
  s.project.getState().setMarker("/m/game.json", "game.json", game);
  s.project.getState().addVideo(video("A"));
  s.project.getState().addVideo(video("B", { fileName: "B.mp4" }));
  s.editor.getState().setActiveVideo("A");
}

const card = (name: string) => screen.getByText(name, { selector: ".video-card-name span" }).closest("li")!;

describe("while an export runs", () => {
  it("disables every control that changes the project, and a card click still activates its video", () => {
    const stores = mount((s) => {
      twoVideos(s);
      s.exportJob.getState().startProcessing();
    });
    const list = screen.getByTestId("video-list");
    const controls = [...list.querySelectorAll("input, button")] as Array<HTMLInputElement | HTMLButtonElement>;
    // per card: 3 fields, 3 move buttons, 5 speeds, 2 filter rows; then "+ 添加视频"
    expect(controls).toHaveLength(2 * 13 + 1);
    expect(controls.filter((c) => !c.disabled)).toEqual([]);
    const modes = within(screen.getByRole("region", { name: "输出方式" })).getAllByRole("button") as HTMLButtonElement[];
    expect(modes.map((b) => b.disabled)).toEqual([true, true, true, true]);
    expect(screen.queryByRole("button", { name: /生成/ })).toBeNull();

    fireEvent.click(card("B.mp4"));
    expect(stores.editor.getState().activeVideoId).toBe("B");
    fireEvent.click(screen.getByTestId("marker-zone"));
    fireEvent.click(screen.getByText("+ 添加视频"));
    expect(panelCalls()).toEqual([]);
    // the camera-folder import stays usable
    expect((screen.getByRole("button", { name: /导入视频目录/ }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("shows the not-allowed cursor over the mark-file zone and the empty video zone, and the hand again after", () => {
    const removeStylesheet = installPageStylesheet();
    try {
      const stores = mount((s) => {
        s.project.getState().setMarker("/m/game.json", "game.json", game);
        s.exportJob.getState().startProcessing();
      });
      const cursors = () => ["marker-zone", "video-list"].map((id) => getComputedStyle(screen.getByTestId(id)).cursor);
      expect(cursors()).toEqual(["not-allowed", "not-allowed"]);
      act(() => stores.exportJob.getState().resetJob());
      expect(cursors()).toEqual(["pointer", "pointer"]);
    } finally {
      removeStylesheet();
    }
  });
});

describe("video card", () => {
  it("keeps the lead-in text as typed, stores accepted values and shows the stored value again on blur", () => {
    const stores = mount((s) => s.project.getState().addVideo(video("A", { preSeconds: 10 })));
    const field = screen.getByLabelText("前") as HTMLInputElement;
    const stored = () => stores.project.getState().videos[0].preSeconds;
    for (const [typed, value] of [["1", 1], ["1.", 1], ["1.5", 1.5], ["", 1.5], ["75", 1.5]] as const) {
      fireEvent.change(field, { target: { value: typed } });
      expect([field.value, stored()]).toEqual([typed, value]);
    }
    fireEvent.blur(field);
    expect(field.value).toBe("1.5");
    // a change from elsewhere replaces the text
    act(() => stores.project.getState().updateVideoClipSettings("A", { preSeconds: 8 }));
    expect(field.value).toBe("8");
  });

  it("keeps the video's trims when its lead-in is typed again over the same value", () => {
    const stores = mount(twoVideos);
    const trim = { startMs: 6_000, endMs: 16_000 };
    act(() => stores.editor.getState().setSegmentOverride("A:d1", trim));
    const field = within(card("A.mp4")).getByLabelText("前") as HTMLInputElement;
    for (const typed of ["", "1", "10"]) fireEvent.change(field, { target: { value: typed } });
    fireEvent.blur(field);
    expect([...stores.editor.getState().segmentOverrides]).toEqual([["A:d1", trim]]);
  });

  it("stores a typed offset in whole milliseconds, turns manual and shows one decimal after leaving", () => {
    const stores = mount((s) => s.project.getState().addVideo(video("A")));
    const field = screen.getByLabelText("偏移") as HTMLInputElement;
    expect(field.value).toBe("0.0");
    expect(screen.getByText("(自动)")).toBeTruthy();
    fireEvent.change(field, { target: { value: "-" } });
    expect(stores.project.getState().videos[0].timeOffsetMode).toBe("auto");
    fireEvent.change(field, { target: { value: "-2.36" } });
    expect(stores.project.getState().videos[0]).toMatchObject({ timeOffsetMs: -2360, timeOffsetMode: "manual" });
    expect(screen.getByText("(手动)")).toBeTruthy();
    expect(screen.getByText("-2.4s").getAttribute("title")).toBe("用户手动设置的偏移");
    fireEvent.blur(field);
    expect(field.value).toBe("-2.4");
  });

  it("moves, re-speeds and removes through the store; removing the active video leaves none active", () => {
    const stores = mount(twoVideos);
    const a = card("A.mp4");
    expect((within(a).getByTitle("上移") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(a).getByRole("button", { name: "2x" }));
    expect(stores.project.getState().videos[0].playbackSpeed).toBe(2);
    expect(within(a).getByRole("button", { name: "4x" }).getAttribute("title")).toBe("极端倍速可能造成轻微音频失真");
    fireEvent.click(within(a).getByTitle("下移"));
    expect(stores.project.getState().videos.map((v) => v.id)).toEqual(["B", "A"]);
    fireEvent.click(within(card("A.mp4")).getByTitle("移除"));
    expect(stores.project.getState().videos.map((v) => v.id)).toEqual(["B"]);
    expect(card("B.mp4").dataset.active).toBe("false");
    expect(screen.getByText("选择一个视频开始预览")).toBeTruthy();
  });

  it("opens the action filter and toggles a chip; the row counts the selection", () => {
    const stores = mount(twoVideos);
    const a = card("A.mp4");
    fireEvent.click(within(a).getByText("▶ 动作筛选 · 已选 2/2"));
    expect(within(a).getByRole("button", { name: "全部 (2)" }).dataset.selected).toBe("true");
    fireEvent.click(within(a).getByRole("button", { name: "进球 (1)" }));
    expect(stores.project.getState().videos[0].selectedActions).toEqual(new Set(["射门"]));
    expect(within(a).getByText("▼ 动作筛选 · 已选 1/2")).toBeTruthy();
    fireEvent.click(within(a).getByText("▶ 设备筛选 · 已选 2/2"));
    // devices count only the selected actions; each type is alone, so only its name shows
    expect(within(a).getByRole("button", { name: "全部 (1)" })).toBeTruthy();
    expect(within(a).getByRole("button", { name: "🎽 手环 (0)" })).toBeTruthy();
  });
});

describe("open dialogs", () => {
  it.each([
    ["the video dialog", "pick_video_file", "选择或拖入视频文件", "VIDEO_LOAD_FAILED", "视频加载失败: 对话框失败"],
    ["the mark-file dialog", "pick_marker_file", "选择或拖入打点文件", "MARKER_PARSE_FAILED", "打点文件解析失败: 对话框失败"],
  ])("%s: a cancel changes nothing, a rejection reports its text", async (_name, command, zoneText, code, message) => {
    host.commands[command] = () => null;
    const stores = mount();
    fireEvent.click(screen.getByText(zoneText));
    await waitFor(() => expect(panelCalls().map(([n]) => n)).toEqual([command]));
    expect(stores.exportJob.getState().error).toBeNull();
    host.commands[command] = () => Promise.reject("对话框失败");
    fireEvent.click(screen.getByText(zoneText));
    await waitFor(() => expect(stores.exportJob.getState().error).toEqual({ code, message }));
  });

  it("loads the chosen mark file and shows its summary", async () => {
    host.commands.pick_marker_file = () => "/m/比赛.json";
    host.commands.read_file_text = () => JSON.stringify({
      sport_type: "篮球",
      dot_records: [{ recording_time: 3_000, action: "三分", timestamp: "2024-05-01T10:00:03Z" }],
    });
    mount();
    fireEvent.click(screen.getByText("选择或拖入打点文件"));
    // The line is cut to the zone's width: its tooltip carries all of it.
    expect((await screen.findByText("1 个打点 · 篮球")).getAttribute("title")).toBe("1 个打点 · 篮球");
    expect(screen.getByText("比赛.json").getAttribute("title")).toBe("比赛.json");
    expect(screen.getByText("点击或拖入更换")).toBeTruthy();
  });
});

describe("multi-angle matrix", () => {
  const matrixMount = () =>
    mount((s) => {
      twoVideos(s);
      s.project.getState().setOutputMode("multi_angle_merged");
    });
  const cellOf = (row: number, camera: number) =>
    screen.getByRole("region", { name: "剪辑预览" }).querySelectorAll("tbody tr")[row].querySelectorAll("td.matrix-cell button")[camera] as HTMLButtonElement;

  it("chooses a camera with a click, seeks it to its clip, and a second click takes the choice back", () => {
    const stores = matrixMount();
    expect([cellOf(0, 0).dataset.chosen, cellOf(0, 1).dataset.chosen]).toEqual(["none", "default"]);
    const clipA = stores.project.getState().multiAnglePlan!.segmentsByVideo.get("A")![0];
    act(() => stores.editor.getState().setActiveVideo("B"));
    fireEvent.click(cellOf(0, 0));
    expect(cellOf(0, 0).dataset.chosen).toBe("user");
    expect(cellOf(0, 0).title).toBe("已手动选用该机位（再点取消）");
    expect(cellOf(0, 1).dataset.chosen).toBe("none");
    expect(stores.editor.getState()).toMatchObject({ activeVideoId: "A", pendingSeekMs: clipA.startMs });
    fireEvent.click(cellOf(0, 0));
    expect(stores.editor.getState().angleOverrides.size).toBe(0);
    expect(cellOf(0, 1).dataset.chosen).toBe("default");
  });

  it("loops a row from its start, and a second press stops the loop but not playback", () => {
    const stores = matrixMount();
    const loop = () => screen.getByRole("region", { name: "剪辑预览" }).querySelector("tbody tr .loop-button") as HTMLButtonElement;
    const clipB = stores.project.getState().multiAnglePlan!.segmentsByVideo.get("B")![0];
    fireEvent.click(loop());
    expect(stores.editor.getState()).toMatchObject({
      loopRange: { videoId: "B", startMs: clipB.startMs, endMs: clipB.endMs },
      activeVideoId: "B",
      pendingSeekMs: clipB.startMs,
      isPlaying: true,
    });
    expect(loop().textContent).toBe("⟳");
    fireEvent.click(loop());
    expect(stores.editor.getState()).toMatchObject({ loopRange: null, isPlaying: true });
    expect(loop().textContent).toBe("1");
  });
});

describe("export column", () => {
  it("shows the progress a running export reports", () => {
    mount((s) => {
      twoVideos(s);
      s.exportJob.getState().startProcessing();
      s.exportJob.getState().setProgress({ current: 3, total: 7, action: "射门" });
    });
    expect(screen.getByText("「射门」")).toBeTruthy();
    expect(screen.getByText("3 / 7")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("43");
  });

  it("scrolls the progress into view when it first shows and the result when the export ends; the counter keeps one line", () => {
    const removeStylesheet = installPageStylesheet();
    const revealed: string[] = [];
    const original = Element.prototype.scrollIntoView;
    Element.prototype.scrollIntoView = function (this: Element, options?: boolean | ScrollIntoViewOptions) {
      revealed.push(`${this.getAttribute("aria-label")} ${JSON.stringify(options)}`);
    };
    try {
      const stores = mount((s) => {
        twoVideos(s);
        s.exportJob.getState().startProcessing();
      });
      expect(revealed).toEqual([]);
      act(() => stores.exportJob.getState().setProgress({ current: 1, total: 12, action: "射门 · B.mp4（重编码）" }));
      act(() => stores.exportJob.getState().setProgress({ current: 12, total: 12, action: "合并 B 机位合集 · B.mp4" }));
      expect(getComputedStyle(screen.getByText("12 / 12")).whiteSpace).toBe("nowrap");
      act(() => stores.exportJob.getState().setCompleted("/out", 12, 0, null));
      expect(revealed).toEqual(['剪辑进度 {"block":"nearest"}', '剪辑完成 {"block":"nearest"}']);
    } finally {
      Element.prototype.scrollIntoView = original;
      removeStylesheet();
    }
  });

  it("opens the output folder from the result card, logs a refusal, and goes back to editing", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    host.commands.open_in_file_manager = () => Promise.reject("无法打开");
    const stores = mount((s) => {
      twoVideos(s);
      s.exportJob.getState().setCompleted("/out/高光", 6, 2, null);
    });
    expect(screen.getByText("成功生成 6 个片段").textContent).toBe("成功生成 6 个片段，2 个失败");
    fireEvent.click(screen.getByRole("button", { name: "打开输出目录" }));
    expect(panelCalls()).toEqual([["open_in_file_manager", { dirPath: "/out/高光" }]]);
    await waitFor(() => expect(logged).toHaveBeenCalledWith("打开目录失败:", "无法打开"));
    expect(stores.exportJob.getState().error).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "继续剪辑" }));
    expect(stores.exportJob.getState().status).toBe("idle");
    expect(screen.getByRole("button", { name: "生成各机位片段+合集" })).toBeTruthy();
  });

  it("says on the result card when the compilation failed while the clips were made", () => {
    mount((s) => s.exportJob.getState().setCompleted("/out/高光", 4, 0, null, "输出文件为空（0 字节）"));
    expect(screen.getByRole("alert").textContent).toBe("合集生成失败：输出文件为空（0 字节）");
    expect(screen.getByText("成功生成 4 个片段")).toBeTruthy();
  });

  it("does nothing on 打开输出目录 without an output folder", () => {
    mount((s) => s.exportJob.getState().setCompleted(null, 1, 0, "/out/合集.mp4"));
    expect(screen.getByText("成功生成 1 个片段 + 高光合集")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "打开输出目录" }));
    expect(panelCalls()).toEqual([]);
  });
});
