import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPageStores, type PageStores } from "../kit/stores";
import { setNativeHost } from "../bridge/native";
import { deferred, type Deferred } from "../testing/deferred";
import { answer, fakeAccountHost, type FakeAccountHost } from "../testing/fakeAccountHost";
import { createAccount, type Account } from "./account";
import { openCloudSession } from "./openCloudSession";

let host: FakeAccountHost;
let account: Account;
let stores: PageStores;
beforeEach(() => {
  host = fakeAccountHost();
  setNativeHost(host);
  account = createAccount();
  stores = createPageStores();
});
afterEach(() => setNativeHost(null));

const events = JSON.stringify([
  { event_uuid: "e1", type: "action.marker", t_abs_utc: "2026-03-07T01:00:10.000Z", t_rel_ms: 10_000, payload_json: '{"action":"进球"}' },
  { event_uuid: "e2", type: "action.marker", t_abs_utc: "2026-03-07T01:00:20.000Z", t_rel_ms: 20_000, payload: { action: "射门" }, deleted_at: "x" },
]);

describe("RecordingsStore.fetchPage", () => {
  it("asks for the page with limit 20 and keeps the list, page and total", async () => {
    host.service = () => answer(200, { data: [{ id: 21 }], total: 21 });
    await account.recordings.getState().fetchPage(2);
    expect(host.sent.map((r) => r.path)).toEqual(["/recordings?page=2&limit=20"]);
    expect(account.recordings.getState()).toMatchObject({ recordings: [{ id: 21 }], page: 2, total: 21, loading: false, error: null });
  });

  it("a failure keeps what was shown and names the service's message; a silent fetch never shows loading", async () => {
    host.service = () => answer(200, { data: [{ id: 1 }], total: 1 });
    await account.recordings.getState().fetchPage(1);
    host.service = () => answer(503, { message: "维护中" });
    const silent = account.recordings.getState().fetchPage(2, { silent: true });
    expect(account.recordings.getState().loading).toBe(false);
    await silent;
    expect(account.recordings.getState()).toMatchObject({ recordings: [{ id: 1 }], page: 1, total: 1, error: "维护中" });
  });

  it("an answer without data or total is an empty list", async () => {
    host.service = () => answer(200, {});
    await account.recordings.getState().fetchPage(1);
    expect(account.recordings.getState()).toMatchObject({ recordings: [], total: 0 });
  });
});

describe("RecordingsStore answers out of order", () => {
  type Reply = { status: number; body?: unknown };
  /** Holds each list request's answer until the test sends it. */
  function heldAnswers() {
    const held: Array<{ page: number; reply: Deferred<Reply> }> = [];
    host.service = (r) => {
      const reply = deferred<Reply>();
      held.push({ page: Number(new URL(r.url).searchParams.get("page")), reply });
      return reply.promise;
    };
    const pageOf = (page: number) => answer(200, { data: [{ id: `p${page}` }], total: 60 });
    return {
      count: () => held.length,
      send: (i: number, reply: Reply = pageOf(held[i].page)) => held[i].reply.resolve(reply),
    };
  }
  const shown = () => {
    const { recordings, page, loading, error } = account.recordings.getState();
    return { ids: recordings.map((r) => r.id), page, loading, error };
  };

  it("a refresh of page 1 and a click on 下一页 at once end on page 2, whichever answers first", async () => {
    for (const order of [[1, 0], [0, 1]]) {
      account = createAccount();
      const held = heldAnswers();
      const refresh = account.recordings.getState().fetchPage(1, { silent: true });
      const next = account.recordings.getState().fetchPage(2);
      expect(held.count()).toBe(2);
      for (const i of order) held.send(i);
      await Promise.all([refresh, next]);
      expect(shown()).toEqual({ ids: ["p2"], page: 2, loading: false, error: null });
    }
  });

  it("a refresh while a page change runs sends nothing and ends with it", async () => {
    const held = heldAnswers();
    const next = account.recordings.getState().fetchPage(2);
    const refresh = account.recordings.getState().fetchPage(1, { silent: true });
    expect(held.count()).toBe(1);
    expect(shown().loading).toBe(true);
    held.send(0);
    await Promise.all([next, refresh]);
    expect(shown()).toEqual({ ids: ["p2"], page: 2, loading: false, error: null });
  });

  it.each([
    ["a list", answer(200, { data: [{ id: "old" }], total: 1 })],
    ["a failure", answer(500, { message: "维护中" })],
  ])("after a reset, %s still on its way is dropped", async (_name, reply) => {
    const held = heldAnswers();
    const fetching = account.recordings.getState().fetchPage(1);
    account.recordings.getState().reset();
    held.send(0, reply);
    await fetching;
    expect(shown()).toEqual({ ids: [], page: 1, loading: false, error: null });
    const again = account.recordings.getState().fetchPage(1, { silent: true });
    expect(held.count()).toBe(2);
    held.send(1);
    await again;
    expect(shown().ids).toEqual(["p1"]);
  });
});

describe("openCloudSession", () => {
  it("sets the session's marks under its cloud path and title, imports its media with the start time, and shows the editor", async () => {
    host.service = () => answer(200, { timelineEventsJson: events, sportType: "足球" });
    stores.view.getState().setView("library");
    const importMedia = vi.fn(async () => 0);
    const summary = { id: "a/b", fileUuid: "F1", name: "周末赛", videoStartTimeUtc: "2026-03-07T01:00:00Z" };
    await expect(openCloudSession(summary, { ...stores, recordings: account.recordings }, importMedia)).resolves.toBe(true);
    expect(host.sent[0].path).toBe("/recordings/a%2Fb");
    const project = stores.project.getState();
    expect(project.markerPath).toBe("cloud:F1");
    expect(project.markerFileName).toBe("周末赛");
    expect(project.markerData?.dotRecords.map((d) => d.action)).toEqual(["进球"]);
    expect(importMedia).toHaveBeenCalledWith("F1", { videoStartTimeUtcMs: Date.parse("2026-03-07T01:00:00Z") }, expect.anything());
    expect(stores.view.getState().view).toBe("editor");
  });

  it.each([
    { videoStartTimeUtc: "garbage", fileUuid: "F1", imported: [["F1", {}]] },
    { videoStartTimeUtc: "2026-03-07T01:00:00Z", fileUuid: undefined, imported: [] },
  ])("start time $videoStartTimeUtc, media folder $fileUuid", async ({ videoStartTimeUtc, fileUuid, imported }) => {
    host.service = () => answer(200, { timelineEventsJson: events });
    const importMedia = vi.fn(async () => 0);
    await openCloudSession({ id: 9, fileUuid, videoStartTimeUtc }, { ...stores, recordings: account.recordings }, importMedia);
    expect(importMedia.mock.calls.map((call: unknown[]) => call.slice(0, 2))).toEqual(imported);
    expect(stores.project.getState().markerPath).toBe(fileUuid ? `cloud:${fileUuid}` : "cloud:9");
  });

  it.each([
    [answer(200, { sportType: "足球" }), /^云端球局加载失败: .+/],
    [answer(404, { message: "球局不存在" }), /^云端球局加载失败: 球局不存在$/],
  ])("a failure %# goes to the banner as CLOUD_MARKER_FAILED and the library stays", async (reply, message) => {
    host.service = () => reply;
    stores.view.getState().setView("library");
    const importMedia = vi.fn(async () => 0);
    await expect(openCloudSession({ id: 1, fileUuid: "F" }, { ...stores, recordings: account.recordings }, importMedia)).resolves.toBe(false);
    expect(stores.exportJob.getState().error).toEqual({ code: "CLOUD_MARKER_FAILED", message: expect.stringMatching(message) });
    expect(stores.view.getState().view).toBe("library");
    expect(importMedia).not.toHaveBeenCalled();
    expect(stores.project.getState().markerPath).toBeNull();
  });
});
