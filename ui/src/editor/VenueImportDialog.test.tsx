// @vitest-environment happy-dom
// Wiring of the camera-folder import dialog: the steps a folder takes it through.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPageStores, StoresContext } from "../kit/stores";
import { setNativeHost } from "../bridge/native";
import type { VideoMetadata } from "../model";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { VenueImportDialog } from "./VenueImportDialog";

const meta: VideoMetadata = {
  durationMs: 60_000, width: 320, height: 240, rFpsNum: 25, rFpsDen: 1, avgFpsNum: 25, avgFpsDen: 1,
  vCodec: "h264", vProfile: "High", pixFmt: "yuv420p", sar: "1:1", rotation: 0, hasAudio: false,
  aCodec: null, aSampleRate: null, aChannels: null, aChannelLayout: null, creationTimeMs: null,
};

let host: FakeNativeHost;
beforeEach(() => {
  vi.stubGlobal("localStorage", { getItem: () => null, setItem: () => {} });
  host = fakeNativeHost({
    pick_directory: () => "/games/g1",
    read_file_text: () => JSON.stringify({ venue_name: "<b>东区</b>", cameras: [{ camera_id: "north", label: "<img src=x>北侧" }] }),
    ffmpeg_probe: ({ videoPath }) => {
      if (String(videoPath).includes("broken")) throw "视频探测失败: 坏文件";
      return meta;
    },
    list_dir_files: () => [
      { path: "/games/g1/north/a.mp4", file_name: "a.mp4", sub_dir: "north" },
      { path: "/games/g1/south/broken.mp4", file_name: "broken.mp4", sub_dir: "south" },
      { path: "/games/g1/venue.json", file_name: "venue.json", sub_dir: null },
    ],
  });
  setNativeHost(host);
});
afterEach(() => {
  cleanup();
  setNativeHost(null);
  vi.unstubAllGlobals();
});

function mount() {
  const stores = createPageStores();
  const onClose = vi.fn();
  render(
    <StoresContext.Provider value={stores}>
      <VenueImportDialog onClose={onClose} />
    </StoresContext.Provider>,
  );
  return { stores, onClose };
}

describe("VenueImportDialog", () => {
  it("scans a folder, shows outside names as text, imports the ticked cameras and sums up", async () => {
    const { stores, onClose } = mount();
    expect(screen.getByText(/^提示：先在「云端球局」/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "选择目录…" }));
    await screen.findByText("场地：<b>东区</b>");
    expect(screen.getByText("<img src=x>北侧")).toBeTruthy();
    expect(document.querySelector("img")).toBeNull();
    expect(screen.getAllByRole("checkbox").map((c) => (c as HTMLInputElement).checked)).toEqual([true, true]);

    fireEvent.click(screen.getByRole("button", { name: "导入 2 个机位" }));
    await screen.findByText("已导入 1 个机位：north（1 段）；失败 1 个：south: 视频探测失败: 坏文件");
    expect(stores.project.getState().videos.map((v) => v.fileName)).toEqual(["a.mp4"]);
    expect(screen.getByText(/时间轴 00:00\.0 处即打点起点。$/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "完成" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("disables the import once every camera is unticked", async () => {
    mount();
    fireEvent.click(screen.getByRole("button", { name: "选择目录…" }));
    for (const box of await screen.findAllByRole("checkbox")) fireEvent.click(box);
    expect((screen.getByRole("button", { name: "导入 0 个机位" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each<[string, Partial<FakeNativeHost["commands"]>, { code: string; message: string } | null]>([
    ["a cancelled folder dialog", { pick_directory: () => null }, null],
    ["a folder without videos", { list_dir_files: () => [] },
      { code: "VENUE_EMPTY", message: "该目录下没有可识别的视频文件（支持 mp4/mov，见球场视频包规范）" }],
    ["a listing that fails", { list_dir_files: () => { throw "读取目录失败: 权限不足"; } },
      { code: "VENUE_SCAN_FAILED", message: "扫描失败: 读取目录失败: 权限不足" }],
    ["a folder dialog that fails", { pick_directory: () => { throw "对话框失败"; } },
      { code: "VENUE_SCAN_FAILED", message: "扫描失败: 对话框失败" }],
  ])("stays at its first step after %s", async (_name, commands, error) => {
    Object.assign(host.commands, commands);
    const { stores } = mount();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "选择目录…" })));
    await waitFor(() => expect(host.calls.some(([n]) => n === "pick_directory")).toBe(true));
    await act(async () => {});
    expect(stores.exportJob.getState().error).toEqual(error);
    expect(screen.getByRole("button", { name: "选择目录…" })).toBeTruthy();
  });

  it("closes on the backdrop and on 关闭, not on a click inside the panel", () => {
    const { onClose } = mount();
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(document.querySelector(".modal-backdrop")!);
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
