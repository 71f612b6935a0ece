// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { App } from "../App";
import { createPageStores, StoresContext, type PageStores } from "../kit/stores";
import { setNativeHost } from "../bridge/native";
import { answer, fakeAccountHost, tokens, type FakeAccountHost, type SentRequest } from "../testing/fakeAccountHost";
import { AccountContext, createAccount, type Account } from "./account";

// The drag bridge subscribes once per run, so one host serves the whole file.
const host: FakeAccountHost = fakeAccountHost();
let stores: PageStores;
let account: Account;

beforeEach(() => {
  setNativeHost(host);
  host.commands.check_ffmpeg = () => "ffmpeg version 5.1.6";
  host.secrets.clear();
  host.sent.length = 0;
  stores = createPageStores();
  account = createAccount();
});
afterEach(cleanup);

function mount() {
  render(
    <StoresContext.Provider value={stores}>
      <AccountContext.Provider value={account}>
        <App />
      </AccountContext.Provider>
    </StoresContext.Provider>,
  );
}

const summaries = (from: number, n: number) =>
  Array.from({ length: n }, (_, i) => ({ id: from + i, name: `球局 ${from + i}`, totalDots: i }));

function library(r: SentRequest) {
  if (r.path === "/auth/refresh") return answer(200, tokens("A", "R2"));
  const page = Number(new URL(r.url).searchParams.get("page"));
  return answer(200, { data: page === 1 ? summaries(1, 20) : summaries(21, 1), total: 21 });
}

describe("account area", () => {
  it("restores a stored login at start and shows the nickname with its number as tooltip", async () => {
    host.secrets.set("refresh_token", "R1");
    host.service = (r) => new Promise((done) => setTimeout(() => done(library(r)), 30));
    mount();
    expect(screen.getByRole("button", { name: "扫码登录" })).toBeTruthy();
    await screen.findByText("登录中…");
    const name = await screen.findByRole("button", { name: "小明" });
    expect(name.getAttribute("title")).toBe("小明（K1007）");
    expect(screen.getByRole("button", { name: "云端球局" })).toBeTruthy();
  });

  it("logs in through the QR dialog and closes it on approval", async () => {
    let polls = 0;
    host.service = (r) => {
      if (r.path === "/installations/bootstrap") return answer(200, "");
      if (r.path === "/auth/device/start") return answer(200, { device_code: "D", qr_payload: "kestrova://x", expires_in: 60, interval: 0 });
      return ++polls < 2 ? answer(428, {}) : answer(200, tokens("A", "R"));
    };
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "扫码登录" }));
    expect(screen.getByRole("dialog").textContent).toContain("正在生成二维码…");
    const image = await screen.findByAltText("登录二维码");
    expect(image.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
    expect(screen.getByText("打开手机 Kestrova →「个人中心」→「扫码登录 Studio」", { exact: false })).toBeTruthy();
    await screen.findByRole("button", { name: "小明" }, { timeout: 3000 });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    [403, "登录请求被拒绝"],
    [410, "二维码已过期"],
  ])("a poll answered %d shows %s with a fresh attempt on demand; the backdrop closes", async (status, text) => {
    host.service = (r) => {
      if (r.path === "/auth/device/start") return answer(200, { device_code: "D", qr_payload: "p", expires_in: 60, interval: 1 });
      if (r.path === "/auth/device/token") return answer(status, {});
      return answer(200, "");
    };
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "扫码登录" }));
    await screen.findByText(text);
    const starts = () => host.sent.filter((r) => r.path === "/auth/device/start").length;
    expect(starts()).toBe(1);
    fireEvent.click(screen.getByRole("button", { name: "重新生成二维码" }));
    await waitFor(() => expect(starts()).toBe(2));
    fireEvent.click(screen.getByRole("dialog"));
    expect(screen.getByRole("dialog")).toBeTruthy();
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a start request that fails shows 出错了： and the service's text", async () => {
    host.service = (r) => (r.path === "/auth/device/start" ? answer(500, { message: "服务繁忙" }) : answer(200, ""));
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "扫码登录" }));
    await screen.findByText("出错了：服务繁忙");
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("library", () => {
  it("pages through 21 sessions, and logging out empties the list and returns to the editor", async () => {
    host.secrets.set("refresh_token", "R1");
    host.service = library;
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "云端球局" }));
    await screen.findByText("球局 20");
    expect(screen.getByText("1 / 2")).toBeTruthy();
    expect((screen.getByRole("button", { name: "上一页" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "下一页" }));
    await screen.findByText("球局 21");
    expect(screen.getByText("2 / 2")).toBeTruthy();
    expect((screen.getByRole("button", { name: "下一页" }) as HTMLButtonElement).disabled).toBe(true);

    // Back to the editor and to the library again: the cached list, without a request.
    fireEvent.click(screen.getByRole("button", { name: "返回剪辑台" }));
    const before = host.sent.length;
    fireEvent.click(screen.getByRole("button", { name: "云端球局" }));
    expect(screen.getByText("球局 21")).toBeTruthy();
    expect(host.sent.length).toBe(before);

    fireEvent.click(screen.getByRole("button", { name: "小明" }));
    fireEvent.click(screen.getByRole("button", { name: "退出登录" }));
    await screen.findByRole("button", { name: "扫码登录" });
    expect(stores.view.getState().view).toBe("editor");
    expect(account.recordings.getState()).toMatchObject({ recordings: [], page: 1, total: 0 });
    expect(host.secrets.has("refresh_token")).toBe(false);
  });

  it("a failed fetch shows its message with 重试; an empty list shows the invitation", async () => {
    host.secrets.set("refresh_token", "R1");
    let fail = true;
    host.service = (r) =>
      r.path === "/auth/refresh" ? answer(200, tokens("A", "R2")) : fail ? answer(500, "<html/>") : answer(200, { data: [], total: 0 });
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "云端球局" }));
    await screen.findByText("请求失败（HTTP 500）");
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "重试" }));
    await screen.findByText("云端还没有球局——在手机上录制/打点并开启云同步后，这里会出现你的球局");
    expect(screen.queryByText("1 / 1")).toBeNull();
  });

  it("one refocus that brings two focus events sends one request", async () => {
    host.secrets.set("refresh_token", "R1");
    host.service = (r) => (r.path.startsWith("/recordings?") && lists() > 1 ? new Promise(() => {}) : library(r));
    const lists = () => host.sent.filter((r) => r.path.startsWith("/recordings?")).length;
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "云端球局" }));
    await screen.findByText("球局 20");
    act(() => {
      window.dispatchEvent(new Event("focus"));
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(lists()).toBe(2));
    await new Promise((r) => setTimeout(r, 20));
    expect(lists()).toBe(2);
  });

  it("a list on its way at logout is dropped, and the next login fetches its own", async () => {
    host.secrets.set("refresh_token", "R1");
    let release: () => void = () => {};
    let held = false;
    host.service = (r) => {
      if (!held || !r.path.startsWith("/recordings?")) return library(r);
      return new Promise((done) => {
        release = () => done(answer(200, { data: [{ id: 99, name: "上一位的球局" }], total: 1 }));
      });
    };
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "云端球局" }));
    await screen.findByText("球局 20");
    held = true;
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    fireEvent.click(screen.getByRole("button", { name: "小明" }));
    fireEvent.click(screen.getByRole("button", { name: "退出登录" }));
    await screen.findByRole("button", { name: "扫码登录" });
    await act(async () => release());
    expect(account.recordings.getState().recordings).toEqual([]);

    held = false;
    await act(() => account.client.applySession(tokens("B", "RB")));
    fireEvent.click(screen.getByRole("button", { name: "云端球局" }));
    await screen.findByText("球局 20");
    expect(screen.queryByText("上一位的球局")).toBeNull();
  });

  it("a login while the library stays on screen after a failed renewal fetches the new user's first page", async () => {
    host.secrets.set("refresh_token", "R1");
    host.service = library;
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "云端球局" }));
    fireEvent.click(await screen.findByRole("button", { name: "下一页" }));
    await screen.findByText("球局 21");
    act(() => account.auth.getState().clearSession()); // the renewal failed
    const before = host.sent.length;
    await act(() => account.client.applySession(tokens("B", "RB")));
    await screen.findByText("球局 20");
    expect(host.sent.slice(before).map((r) => r.path)).toEqual(["/recordings?page=1&limit=20"]);
    expect(screen.getByText("1 / 2")).toBeTruthy();
  });

  it("a window focus refreshes the shown page silently", async () => {
    host.secrets.set("refresh_token", "R1");
    host.service = library;
    mount();
    fireEvent.click(await screen.findByRole("button", { name: "云端球局" }));
    await screen.findByText("球局 20");
    const lists = () => host.sent.filter((r) => r.path.startsWith("/recordings?")).length;
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(screen.queryByText("加载中…")).toBeNull();
    await waitFor(() => expect(lists()).toBe(2));
  });
});
