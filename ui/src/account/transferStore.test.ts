import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setNativeHost } from "../bridge/native";
import { fakeNativeHost, type FakeNativeHost } from "../testing/fakeNativeHost";
import { announcedFiles, createTransferStore, mergeManifest, type FileMeta, type TransferEntry } from "./transferStore";
import { closeButtonText, entryFillPercent, entryStatusText } from "./transferTexts";

const entry = (id: string, fields: Partial<TransferEntry> = {}): TransferEntry => ({
  id, kind: "video", name: `${id}.mp4`, size: 100, received: 0, done: false, ...fields,
});
const meta = (id: string, fields: Partial<FileMeta> = {}): FileMeta => ({ id, kind: "video", name: `${id}.mp4`, size: 100, ...fields });

describe("mergeManifest", () => {
  it.each<[string, TransferEntry[], FileMeta[], TransferEntry[]]>([
    ["new ids are appended in the manifest's order", [entry("a")], [meta("c"), meta("b")], [entry("a"), entry("c"), entry("b")]],
    ["a known id keeps its place and takes the announced fields", [entry("a", { received: 40 }), entry("b")],
      [meta("a", { kind: "kest", name: "新.kest", size: 300 })],
      [entry("a", { kind: "kest", name: "新.kest", size: 300 }), entry("b")]],
    ["a finished file stays finished with a full count", [entry("a", { done: true, received: 100 })], [meta("a", { size: 120 })],
      [entry("a", { done: true, received: 120, size: 120 })]],
    ["a repeated id in one manifest is listed once", [], [meta("a"), meta("a", { name: "again.mp4" })], [entry("a", { name: "again.mp4" })]],
  ])("%s", (_name, files, announced, expected) => expect(mergeManifest(files, announced)).toEqual(expected));

  it("takes only well-formed announced files", () => {
    expect(announcedFiles({ files: [meta("a"), { id: 1, kind: "video", name: "x", size: 1 }, { id: "b", kind: "video", name: "y", size: -1 }, null] }))
      .toEqual([meta("a")]);
    expect(announcedFiles({ files: "no" })).toEqual([]);
    expect(announcedFiles(null)).toEqual([]);
  });
});

describe("entry texts", () => {
  it.each<[Partial<TransferEntry>, string, number]>([
    [{ received: 0, size: 2048 }, "0 B / 2.0 KB", 0],
    [{ received: 1024, size: 2048 }, "1.0 KB / 2.0 KB", 50],
    [{ received: 4096, size: 2048 }, "4.0 KB / 2.0 KB", 100],
    [{ received: 0, size: 0 }, "0 B / 0 B", 0],
    [{ received: 2048, size: 2048, done: true }, "已完成", 100],
  ])("%o", (fields, text, percent) => {
    expect(entryStatusText(entry("a", fields))).toBe(text);
    expect(entryFillPercent(entry("a", fields))).toBe(percent);
  });

  it.each<[number, boolean, string]>([
    [0, false, "关闭"],
    [2, false, "停止接收（可续传）"],
    [2, true, "关闭"],
  ])("the bottom button with %i files, complete %s", (count, complete, text) => expect(closeButtonText(count, complete)).toBe(text));
});

describe("TransferStore", () => {
  let host: FakeNativeHost;
  const loaders = { loadMarker: vi.fn(async () => {}), addVideo: vi.fn(async () => {}) };
  const info = { port: 4000, token: "t", addresses: ["192.168.1.5"], qr_payload: "kestrova-link://v1/x" };

  beforeEach(() => {
    host = fakeNativeHost({ start_transfer_receiver: () => info, stop_transfer_receiver: () => null, allow_media_path: () => null });
    setNativeHost(host);
    loaders.loadMarker.mockClear();
    loaders.addVideo.mockClear();
  });
  afterEach(() => setNativeHost(null));

  it("listens before it starts, once per run, and follows the events", async () => {
    const store = createTransferStore(loaders);
    const listen = vi.spyOn(host, "listen");
    expect(await store.getState().start()).toEqual(info);
    await store.getState().start();
    expect(listen.mock.calls.map(([name]) => name)).toEqual([
      "transfer://manifest", "transfer://progress", "transfer://file-done", "transfer://complete",
    ]);

    host.emit("transfer://manifest", { files: [meta("m", { kind: "kest", name: "打点.kest", size: 10 }), meta("v")] });
    host.emit("transfer://progress", { id: "v", received: 60, size: 100 });
    host.emit("transfer://progress", { id: "unknown", received: 5, size: 5 });
    expect(store.getState().files).toEqual([entry("m", { kind: "kest", name: "打点.kest", size: 10 }), entry("v", { received: 60 })]);

    host.emit("transfer://file-done", { id: "m", kind: "kest", path: "/media/u1/打点.kest" });
    host.emit("transfer://file-done", { id: "v", kind: "video", path: "/media/u1/v.mp4" });
    expect(store.getState().files.map((f) => [f.id, f.done, f.received])).toEqual([["m", true, 10], ["v", true, 100]]);
    expect(loaders.loadMarker.mock.calls).toEqual([["/media/u1/打点.kest"]]);
    expect(loaders.addVideo.mock.calls).toEqual([["/media/u1/v.mp4"]]);
    expect(host.calls.filter(([n]) => n === "allow_media_path")).toEqual([["allow_media_path", { path: "/media/u1/v.mp4" }]]);

    host.emit("transfer://complete", { session_id: null });
    expect(store.getState().sessionComplete).toBe(true);
    host.emit("transfer://manifest", { files: [meta("v")] });
    expect(store.getState().sessionComplete).toBe(false);
    expect(store.getState().files[1]).toEqual(entry("v", { done: true, received: 100 }));
  });

  it("loads a file of an unlisted id, and a path only once per run, even when the grant fails", async () => {
    host.commands.allow_media_path = () => { throw "放行媒体路径失败: x"; };
    const store = createTransferStore(loaders);
    await store.getState().start();
    host.emit("transfer://file-done", { id: "ghost", kind: "video", path: "/media/u2/a.mp4" });
    host.emit("transfer://file-done", { id: "ghost", kind: "video", path: "/media/u2/a.mp4" });
    expect(store.getState().files).toEqual([]);
    expect(loaders.addVideo.mock.calls).toEqual([["/media/u2/a.mp4"]]);
  });

  it("rejects with the receiver's text, and stop never rejects", async () => {
    host.commands.start_transfer_receiver = () => { throw "监听端口失败: address in use"; };
    host.commands.stop_transfer_receiver = () => { throw "whatever"; };
    const store = createTransferStore(loaders);
    await expect(store.getState().start()).rejects.toBe("监听端口失败: address in use");
    await expect(store.getState().stop()).resolves.toBeUndefined();
  });

  it("tries the subscriptions again after a failed registration", async () => {
    const store = createTransferStore(loaders);
    const listen = vi.spyOn(host, "listen").mockImplementationOnce(() => { throw "订阅失败"; });
    await expect(store.getState().start()).rejects.toBe("订阅失败");
    await store.getState().start();
    expect(listen.mock.calls.length).toBe(8);
    // The three that had subscribed before the failure were dropped again: one handler each.
    const changes = vi.fn();
    store.subscribe(changes);
        host.emit("transfer://manifest", { files: [meta("a")] });
    host.emit("transfer://complete", {});
    expect(changes).toHaveBeenCalledTimes(2);
  });

  it("reset empties the list and the completion", async () => {
    const store = createTransferStore(loaders);
    await store.getState().start();
    host.emit("transfer://manifest", { files: [meta("a")] });
    host.emit("transfer://complete", {});
    store.getState().reset();
    expect(store.getState()).toMatchObject({ files: [], sessionComplete: false });
  });
});
