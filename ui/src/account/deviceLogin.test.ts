import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setNativeHost } from "../bridge/native";
import { deferred } from "../testing/deferred";
import { answer, fakeAccountHost, tokens, type FakeAccountHost } from "../testing/fakeAccountHost";
import { createAccount, type Account } from "./account";
import { pollDeviceLogin, pollTiming, startDeviceLogin, type DeviceLoginStart } from "./deviceLogin";

let host: FakeAccountHost;
let account: Account;
beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  host = fakeAccountHost();
  setNativeHost(host);
  account = createAccount();
});
afterEach(() => {
  vi.useRealTimers();
  setNativeHost(null);
});

const start = (over: Partial<DeviceLoginStart> = {}): DeviceLoginStart => ({
  device_code: "DC1",
  qr_payload: "kestrova://login?c=DC1",
  expires_in: 10,
  interval: 2,
  ...over,
});
const polls = () => host.sent.filter((r) => r.path === "/auth/device/token");

/** The service's answers to the polls in turn; the last one repeats. */
function pollAnswers(...answers: Array<number | "approve" | "offline">) {
  let i = 0;
  host.service = () => {
    const next = answers[Math.min(i++, answers.length - 1)];
    if (next === "offline") throw "https request failed: timeout";
    return next === "approve" ? answer(200, tokens("A", "R")) : answer(next, { message: `status ${next}` });
  };
}

describe("pollTiming", () => {
  it.each([
    [{ expires_in: 300, interval: 3 }, 300_000, 3000],
    [{ expires_in: 60, interval: 0 }, 60_000, 1000],
    [{ expires_in: 60, interval: 0.5 }, 60_000, 1000],
    [{}, 300_000, 5000],
    [{ expires_in: "300", interval: null }, 300_000, 5000],
    [{ expires_in: Infinity, interval: NaN }, 300_000, 5000],
    [{ interval: -3 }, 300_000, 1000],
  ])("%j lasts %d ms, polls every %d ms", (s, lifetimeMs, periodMs) => {
    expect(pollTiming(s)).toEqual({ lifetimeMs, periodMs });
  });
});

describe("pollDeviceLogin", () => {
  it("polls at once, then once per period after each answer, until approved; the session is then in place", async () => {
    pollAnswers(428, "offline", 428, "approve");
    const outcome = pollDeviceLogin(account.client, start(), new AbortController().signal);
    await vi.advanceTimersByTimeAsync(0);
    expect(polls()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1999);
    expect(polls()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(polls()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(4000);
    await expect(outcome).resolves.toBe("approved");
    expect(polls().map((r) => r.body)).toEqual(Array(4).fill({ device_code: "DC1" }));
    expect(account.auth.getState()).toMatchObject({ status: "loggedIn", accessToken: "A" });
    expect(host.secrets.get("refresh_token")).toBe("R");
  });

  it.each([
    [403, "denied"],
    [410, "expired"],
    [400, "expired"],
    [500, "expired"],
  ])("an answer %d ends the attempt as %s", async (status, outcome) => {
    pollAnswers(428, status);
    const result = pollDeviceLogin(account.client, start(), new AbortController().signal);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(result).resolves.toBe(outcome);
    expect(polls()).toHaveLength(2);
  });

  it("a poll exactly at the deadline is sent, one 1 ms later is not", async () => {
    pollAnswers(428);
    const result = pollDeviceLogin(account.client, start({ expires_in: 4, interval: 2 }), new AbortController().signal);
    await vi.advanceTimersByTimeAsync(4000);
    expect(polls()).toHaveLength(3); // at 0, 2000 and exactly 4000
    await vi.advanceTimersByTimeAsync(2000);
    await expect(result).resolves.toBe("expired");
    expect(polls()).toHaveLength(3);

    host.sent.length = 0;
    const late = pollDeviceLogin(account.client, start({ expires_in: 4, interval: 4.001 }), new AbortController().signal);
    await vi.advanceTimersByTimeAsync(4001);
    await expect(late).resolves.toBe("expired");
    expect(polls()).toHaveLength(1);
  });

  it("without usable numbers the code still runs out after 300 s, polled every 5 s", async () => {
    pollAnswers(428);
    const result = pollDeviceLogin(account.client, start({ expires_in: undefined, interval: "x" }), new AbortController().signal);
    await vi.advanceTimersByTimeAsync(300_000);
    expect(polls()).toHaveLength(61);
    await vi.advanceTimersByTimeAsync(5000);
    await expect(result).resolves.toBe("expired");
  });

  it("an abort is seen at the next poll, without cancelling the request in flight", async () => {
    pollAnswers(428);
    const controller = new AbortController();
    const result = pollDeviceLogin(account.client, start(), controller.signal);
    await vi.advanceTimersByTimeAsync(0);
    controller.abort();
    await vi.advanceTimersByTimeAsync(2000);
    await expect(result).resolves.toBe("expired");
    expect(polls()).toHaveLength(1);
  });

  it.each(["the approval", "the keyring's write of the session"])(
    "a dialog closed while %s is on its way logs nobody in and leaves the keyring as it was",
    async (late) => {
      host.secrets.set("refresh_token", "KEPT"); // an earlier login that could not be renewed offline
      const approval = deferred<{ status: number; body?: unknown }>();
      const written = deferred<void>();
      const holdWrite = late !== "the approval";
      host.service = () => (holdWrite ? answer(200, tokens("A", "R")) : approval.promise);
      const store = host.commands.secure_store_token;
      host.commands.secure_store_token = (args) => (holdWrite ? written.promise.then(() => store(args)) : store(args));
      const controller = new AbortController();
      const result = pollDeviceLogin(account.client, start(), controller.signal);
      await vi.advanceTimersByTimeAsync(0);

      controller.abort();
      if (holdWrite) written.resolve();
      else approval.resolve(answer(200, tokens("A", "R")));
      await vi.advanceTimersByTimeAsync(0);
      await expect(result).resolves.toBe("expired");
      expect(account.auth.getState()).toMatchObject({ status: "loggedOut", accessToken: null });
      expect(host.secrets.get("refresh_token")).toBe("KEPT");
    },
  );

  it("an approval the credential store cannot keep is polled again, and shows the store's failure if the code then ends", async () => {
    host.failSecret("secure_store_token", "写入凭证失败: Platform secure storage failure: locked");
    pollAnswers("approve", 410);
    const result = pollDeviceLogin(account.client, start(), new AbortController().signal);
    const settled = expect(result).rejects.toBe("写入凭证失败: Platform secure storage failure: locked");
    await vi.advanceTimersByTimeAsync(2000);
    await settled;
    expect(polls()).toHaveLength(2);
    expect(account.auth.getState().status).toBe("loggedOut");
  });

  it("an approval kept on the second try after a store failure logs in", async () => {
    host.failSecret("secure_store_token", "写入凭证失败: locked");
    pollAnswers("approve");
    const result = pollDeviceLogin(account.client, start(), new AbortController().signal);
    await vi.advanceTimersByTimeAsync(0);
    host.failSecret("secure_store_token", null);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(result).resolves.toBe("approved");
  });
});

describe("startDeviceLogin", () => {
  it.each([
    { bootstrap: 200, body: (id: string) => ({ platform: "windows_studio", device_name: "Windows PC", installation_id: id }) },
    { bootstrap: 503, body: () => ({ platform: "windows_studio", device_name: "Windows PC" }) },
  ])("after a bootstrap answered $bootstrap asks for a device code", async ({ bootstrap, body }) => {
    host.service = (r) =>
      r.path === "/installations/bootstrap" ? answer(bootstrap, "") : answer(200, start({ device_code: "NEW" }));
    await expect(startDeviceLogin(account.client)).resolves.toMatchObject({ device_code: "NEW" });
    const request = host.sent.find((r) => r.path === "/auth/device/start")!;
    expect(request.body).toEqual(body(host.secrets.get("installation_id") ?? ""));
    expect(request.headers).toEqual([["Content-Type", "application/json"]]);
  });
});
