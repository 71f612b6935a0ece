// @vitest-environment happy-dom
// Wiring of the phone-transfer dialog: the receiver's start and stop, and what each state shows.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setNativeHost } from "../bridge/native";
import { createPageStores, StoresContext } from "../kit/stores";
import type { VideoMetadata } from "../model";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { PhoneTransferButton } from "./PhoneTransferButton";
import { TransferDialog } from "./TransferDialog";
import { createTransferStore, type ReceiverInfo, type TransferStore } from "./transferStore";

const info: ReceiverInfo = { port: 4000, token: "secret-token", addresses: ["192.168.1.5"], qr_payload: "kestrova-link://v1/eyJ4IjoxfQ" };

let host: FakeNativeHost;
let store: TransferStore;
beforeEach(() => {
  host = fakeNativeHost({ start_transfer_receiver: () => info, stop_transfer_receiver: () => null, allow_media_path: () => null });
  setNativeHost(host);
  store = createTransferStore({ loadMarker: async () => {}, addVideo: async () => {} });
});
afterEach(() => {
  cleanup();
  setNativeHost(null);
});

const commandNames = () => host.calls.map(([name]) => name);

function mount() {
  const onClose = vi.fn();
  const view = render(<TransferDialog onClose={onClose} store={store} />);
  return { onClose, ...view };
}

describe("TransferDialog", () => {
  it("shows the QR code of the running receiver, and never its token as text", async () => {
    mount();
    expect(screen.getByText("正在启动接收…")).toBeTruthy();
    const image = (await screen.findByAltText("接收二维码")) as HTMLImageElement;
    expect(image.src).toMatch(/^data:image\/png;base64,/);
    expect(document.body.textContent).not.toContain("secret-token");
    expect(screen.getByText("打开手机 Kestrova → 球局详情 →「发送到电脑」→ 扫此码")).toBeTruthy();
    expect(screen.getByRole("button", { name: "关闭" })).toBeTruthy();
  });

  it.each<[string, () => unknown, string]>([
    ["no network address", () => ({ ...info, addresses: [] }), "未检测到局域网地址——请确认电脑已连接 Wi-Fi 或网线"],
    ["a refused start", () => { throw "监听端口失败: in use"; }, "监听端口失败: in use"],
  ])("shows the text for %s in place of the code, and closing still stops", async (_name, answer, text) => {
    host.commands.start_transfer_receiver = answer;
    const { onClose } = mount();
    await screen.findByText(text);
    expect(screen.queryByAltText("接收二维码")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onClose).toHaveBeenCalled();
    expect(commandNames()).toContain("stop_transfer_receiver");
  });

  it("lists the files as they arrive, with the stop button until the transfer is complete", async () => {
    mount();
    await screen.findByAltText("接收二维码");
    act(() => host.emit("transfer://manifest", { files: [
      { id: "m", kind: "kest", file_uuid: "u", name: "<i>打点</i>.kest", size: 10 },
      { id: "v", kind: "video", file_uuid: "u", name: "正片.mp4", size: 2048 },
    ] }));
    act(() => host.emit("transfer://progress", { id: "v", received: 1024, size: 2048 }));
    act(() => host.emit("transfer://file-done", { id: "m", kind: "kest", path: "/media/u/打点.kest" }));
    expect(screen.queryByAltText("接收二维码")).toBeNull();
    expect([...document.querySelectorAll(".transfer-file")].map((li) => li.textContent)).toEqual([
      "📍 <i>打点</i>.kest已完成",
      "🎬 正片.mp41.0 KB / 2.0 KB",
    ]);
    expect(document.querySelector("i")).toBeNull();
    expect(screen.getByRole("button", { name: "停止接收（可续传）" })).toBeTruthy();
    act(() => host.emit("transfer://complete", { session_id: null }));
    expect(screen.getByText("全部接收完成，打点与视频已进入剪辑台")).toBeTruthy();
    expect(screen.getByRole("button", { name: "关闭" })).toBeTruthy();
  });

  it("stops the receiver once a start that was under way at closing answers", async () => {
    let answer!: (value: ReceiverInfo) => void;
    host.commands.start_transfer_receiver = () => new Promise<ReceiverInfo>((resolve) => (answer = resolve));
    const { unmount, onClose } = mount();
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(onClose).toHaveBeenCalled();
    unmount();
    expect(commandNames().filter((n) => n === "stop_transfer_receiver")).toHaveLength(1);
    await act(async () => answer(info));
    expect(commandNames().filter((n) => n === "stop_transfer_receiver")).toHaveLength(2);
  });

  it("starts a second opening with an empty list and a new code", async () => {
    const first = mount();
    await screen.findByAltText("接收二维码");
    act(() => host.emit("transfer://manifest", { files: [{ id: "v", kind: "video", file_uuid: "u", name: "a.mp4", size: 1 }] }));
    fireEvent.click(screen.getByRole("button", { name: "停止接收（可续传）" }));
    first.unmount();
    mount();
    expect(await screen.findByAltText("接收二维码")).toBeTruthy();
    expect(document.querySelector(".transfer-file")).toBeNull();
    expect(commandNames().filter((n) => n === "start_transfer_receiver")).toHaveLength(2);
  });

  it("closes on the backdrop, not on a click inside the panel", async () => {
    const { onClose } = mount();
    await screen.findByAltText("接收二维码");
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(document.querySelector(".modal-backdrop")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(commandNames()).toContain("stop_transfer_receiver");
  });
});

describe("PhoneTransferButton", () => {
  const probe: VideoMetadata = {
    durationMs: 4_000, width: 320, height: 240, rFpsNum: 25, rFpsDen: 1, avgFpsNum: 25, avgFpsDen: 1,
    vCodec: "h264", vProfile: "High", pixFmt: "yuv420p", sar: "1:1", rotation: 0, hasAudio: false,
    aCodec: null, aSampleRate: null, aChannels: null, aChannelLayout: null, creationTimeMs: null,
  };

  it("hands a received video to the project of the stores it is mounted on", async () => {
    host.commands.ffmpeg_probe = () => probe;
    const stores = createPageStores();
    render(
      <StoresContext.Provider value={stores}>
        <PhoneTransferButton />
      </StoresContext.Provider>,
    );
    fireEvent.click(screen.getByRole("button", { name: "从手机接收" }));
    await screen.findByAltText("接收二维码");
    act(() => host.emit("transfer://file-done", { id: "v", kind: "video", path: "/media/u/v.mp4" }));
    await waitFor(() => expect(stores.project.getState().videos.map((v) => v.path)).toEqual(["/media/u/v.mp4"]));
  });
});
