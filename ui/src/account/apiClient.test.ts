import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setNativeHost } from "../bridge/native";
import { deferred } from "../testing/deferred";
import { answer, bearer, fakeAccountHost, tokens, type FakeAccountHost, type SentRequest } from "../testing/fakeAccountHost";
import { ApiHttpError, clientPlatform, pathSegment } from "./apiClient";
import { createAccount, type Account } from "./account";

let host: FakeAccountHost;
let account: Account;
beforeEach(() => {
  host = fakeAccountHost();
  setNativeHost(host);
  account = createAccount();
});
afterEach(() => setNativeHost(null));

const loggedIn = (access = "A1", refresh = "R1") => {
  host.secrets.set("refresh_token", refresh);
  account.auth.getState().setSession({ userId: 7, userNo: "K1007", nickname: "小明", avatarUrl: null }, access);
};
const refreshes = () => host.sent.filter((r) => r.path === "/auth/refresh");

describe("apiRequest answers", () => {
  it.each([
    { status: 200, body: "", result: null },
    { status: 200, body: '{"a":[1]}', result: { a: [1] } },
    { status: 204, body: "not json", result: "not json" },
  ])("$status with $body resolves $result", async ({ status, body, result }) => {
    host.service = () => answer(status, body);
    await expect(account.client.apiRequest("/x")).resolves.toEqual(result);
  });

  it.each([
    { status: 400, body: { message: "参数错误", error: "bad" }, message: "参数错误", parsed: { message: "参数错误", error: "bad" } },
    { status: 409, body: { error: "conflict", message: 5 }, message: "conflict", parsed: { error: "conflict", message: 5 } },
    { status: 502, body: "<html>Bad Gateway</html>", message: "请求失败（HTTP 502）", parsed: "<html>Bad Gateway</html>" },
    { status: 500, body: "", message: "请求失败（HTTP 500）", parsed: null },
    { status: 404, body: ["message"], message: "请求失败（HTTP 404）", parsed: ["message"] },
  ])("$status rejects with ApiHttpError “$message”", async ({ status, body, message, parsed }) => {
    host.service = () => answer(status, body);
    const failure = await account.client.apiRequest("/x").catch((e) => e);
    expect(failure).toBeInstanceOf(ApiHttpError);
    expect(failure).toMatchObject({ status, message, body: parsed });
  });

  it("passes the HTTPS client's own rejection unchanged", async () => {
    host.service = () => {
      throw "https request failed: Could not resolve host";
    };
    await expect(account.client.apiRequest("/x")).rejects.toBe("https request failed: Could not resolve host");
  });

  it("sends JSON headers always, the token only when it has one and auth is on, and the query without empty entries", async () => {
    host.service = () => answer(200, "{}");
    await account.client.apiRequest("/recordings", { query: { page: 0, limit: 20, q: "a b&c", none: undefined, nil: null } });
    loggedIn("TOKEN");
    await account.client.apiRequest("/auth/device/token", { method: "POST", body: { device_code: "d" }, auth: false });
    await account.client.apiRequest("/recordings/1");
    expect(host.sent.map(({ url, method, headers, body }) => ({ url, method, headers, body }))).toEqual([
      {
        url: "https://api.test.example/api/v1/recordings?page=0&limit=20&q=a+b%26c",
        method: "GET",
        headers: [["Content-Type", "application/json"]],
        body: null,
      },
      {
        url: "https://api.test.example/api/v1/auth/device/token",
        method: "POST",
        headers: [["Content-Type", "application/json"]],
        body: { device_code: "d" },
      },
      {
        url: "https://api.test.example/api/v1/recordings/1",
        method: "GET",
        headers: [["Content-Type", "application/json"], ["Authorization", "Bearer TOKEN"]],
        body: null,
      },
    ]);
  });

  it.each([
    [42, "42"],
    ["a/b?c#d", "a%2Fb%3Fc%23d"],
    ["..", "%2E%2E"],
    [".", "%2E"],
    ["../admin", "..%2Fadmin"],
  ])("a service id %j stays one path segment: %s", (id, segment) => {
    expect(pathSegment(id)).toBe(segment);
  });
});

describe("401 and the refresh", () => {
  it("three requests failing with 401 together share one refresh and are each sent once more", async () => {
    loggedIn("OLD", "R1");
    host.service = (r: SentRequest) => {
      if (r.path === "/auth/refresh") return new Promise((done) => setTimeout(() => done(answer(200, tokens("NEW", "R2"))), 5));
      return bearer(r) === "Bearer NEW" ? answer(200, { path: r.path }) : answer(401, { message: "token expired" });
    };
    const results = await Promise.all(["/a", "/b", "/c"].map((p) => account.client.apiRequest(p)));
    expect(results).toEqual([{ path: "/a" }, { path: "/b" }, { path: "/c" }]);
    expect(refreshes().map((r) => r.body)).toEqual([{ refresh_token: "R1" }]);
    expect(refreshes()[0].headers).toEqual([["Content-Type", "application/json"]]);
    expect(host.sent.filter((r) => r.path !== "/auth/refresh").map((r) => `${r.path} ${bearer(r)}`).sort()).toEqual([
      "/a Bearer NEW", "/a Bearer OLD", "/b Bearer NEW", "/b Bearer OLD", "/c Bearer NEW", "/c Bearer OLD",
    ]);
    expect(host.secrets.get("refresh_token")).toBe("R2");
    expect(account.auth.getState()).toMatchObject({ status: "loggedIn", accessToken: "NEW" });
  });

  it("a 401 on the retry is final; a later 401 starts a new refresh with the newest token", async () => {
    loggedIn("OLD", "R1");
    let n = 0;
    host.service = (r) => (r.path === "/auth/refresh" ? answer(200, tokens(`T${++n}`, `R${n + 1}`)) : answer(401, { error: "nope" }));
    await expect(account.client.apiRequest("/a")).rejects.toMatchObject({ status: 401, message: "nope" });
    await expect(account.client.apiRequest("/a")).rejects.toMatchObject({ status: 401 });
    expect(refreshes().map((r) => r.body)).toEqual([{ refresh_token: "R1" }, { refresh_token: "R2" }]);
    expect(host.sent.filter((r) => r.path === "/a")).toHaveLength(4);
  });

  it("a 401 with auth off starts no refresh", async () => {
    loggedIn();
    host.service = () => answer(401, { message: "invalid code" });
    await expect(account.client.apiRequest("/auth/device/token", { method: "POST", auth: false })).rejects.toMatchObject({ status: 401 });
    expect(refreshes()).toEqual([]);
  });

  it.each([
    { name: "the service refuses it", refresh: () => answer(401, { message: "revoked" }), kept: false },
    { name: "the store refuses the new token", refresh: () => answer(200, tokens("NEW", "R2")), storeFails: true, kept: false },
    {
      name: "no answer arrives (offline)",
      refresh: () => {
        throw "https request failed: Couldn't connect to server";
      },
      kept: true,
    },
  ])("when $name the user is logged out and the request fails with its first 401", async ({ refresh, storeFails, kept }) => {
    loggedIn("OLD", "R1");
    if (storeFails) host.failSecret("secure_store_token", "写入凭证失败: locked");
    host.service = (r) => (r.path === "/auth/refresh" ? refresh() : answer(401, { message: "token expired" }));
    await expect(account.client.apiRequest("/a")).rejects.toMatchObject({ status: 401, message: "token expired" });
    expect(account.auth.getState()).toMatchObject({ status: "loggedOut", user: null, accessToken: null });
    // Offline keeps the token for the next start; any other failed refresh forgets it.
    expect(host.secrets.get("refresh_token")).toBe(kept ? "R1" : undefined);
  });

  it("a refresh with nothing stored logs out without a request", async () => {
    account.auth.getState().setSession({ userId: 1, userNo: "1", nickname: "n", avatarUrl: null }, "A");
    await expect(account.client.refreshSession()).resolves.toBe(false);
    expect(host.sent).toEqual([]);
    expect(account.auth.getState().status).toBe("loggedOut");
  });
});

describe("logout while a renewal runs", () => {
  /** Holds every keyring write until the returned function is called. */
  function holdKeyringWrites() {
    const held = deferred<void>();
    const store = host.commands.secure_store_token;
    let writes = 0;
    host.commands.secure_store_token = (args) => {
      writes += 1;
      return held.promise.then(() => store(args));
    };
    return { release: () => held.resolve(), writes: () => writes };
  }

  it.each(["its refresh request is answered", "the keyring stores its new token"])(
    "a renewal that ends after logout changes nothing when %s",
    async (late) => {
      loggedIn("OLD", "R1");
      const refresh = deferred<{ status: number; body?: unknown }>();
      const keyring = late === "the keyring stores its new token" ? holdKeyringWrites() : null;
      host.service = (r) => {
        if (r.path !== "/auth/refresh") return answer(401, { message: "token expired" });
        return keyring ? answer(200, tokens("NEW", "R2")) : refresh.promise;
      };
      const request = account.client.apiRequest("/a").catch((e: unknown) => e);
      await vi.waitFor(() => expect(keyring ? keyring.writes() : refreshes().length).toBe(1));

      const loggedOut = account.client.logout();
      if (keyring) keyring.release();
      else refresh.resolve(answer(200, tokens("NEW", "R2")));
      await loggedOut;
      expect(await request).toMatchObject({ status: 401, message: "token expired" });

      expect(account.auth.getState()).toMatchObject({ status: "loggedOut", user: null, accessToken: null });
      expect(host.secrets.has("refresh_token")).toBe(false);
      expect(host.sent.filter((r) => r.path === "/a")).toHaveLength(1);
    },
  );

  it("a renewal that fails after logout leaves the next login alone, whose own 401 renews it", async () => {
    loggedIn("OLD", "R1");
    const oldRefresh = deferred<{ status: number; body?: unknown }>();
    host.service = (r) => {
      if (r.path === "/auth/refresh") return refreshes().length === 1 ? oldRefresh.promise : answer(200, tokens("B2", "RB2"));
      return bearer(r) === "Bearer B2" ? answer(200, { ok: true }) : answer(401, { message: "token expired" });
    };
    const first = account.client.apiRequest("/a").catch((e: unknown) => e);
    await vi.waitFor(() => expect(refreshes()).toHaveLength(1));
    await account.client.logout();
    await account.client.applySession(tokens("B1", "RB1")); // the next user logs in

    const second = account.client.apiRequest("/b").catch((e: unknown) => e);
    oldRefresh.resolve(answer(401, { message: "revoked" }));
    expect(await first).toMatchObject({ status: 401 });
    expect(await second).toEqual({ ok: true });

    expect(refreshes().map((r) => r.body)).toEqual([{ refresh_token: "R1" }, { refresh_token: "RB1" }]);
    expect(account.auth.getState()).toMatchObject({ status: "loggedIn", accessToken: "B2" });
    expect(host.secrets.get("refresh_token")).toBe("RB2");
  });
});

describe("restoreSession and logout", () => {
  it("with nothing stored sends nothing and stays logged out", async () => {
    await expect(account.client.restoreSession()).resolves.toBe(false);
    expect(host.sent).toEqual([]);
    expect(account.auth.getState().status).toBe("loggedOut");
  });

  it("renews a stored login through restoring to loggedIn with the service's user", async () => {
    host.secrets.set("refresh_token", "R1");
    const seen: string[] = [];
    account.auth.subscribe((s) => seen.push(s.status));
    host.service = () => answer(200, tokens("A2", "R2"));
    await expect(account.client.restoreSession()).resolves.toBe(true);
    expect(seen).toEqual(["restoring", "loggedIn"]);
    expect(account.auth.getState().user).toEqual({ userId: 7, userNo: "K1007", nickname: "小明", avatarUrl: null });
    expect(host.secrets.get("refresh_token")).toBe("R2");
  });

  it("a credential store that cannot be read leaves the user logged out without a request", async () => {
    host.failSecret("secure_load_token", "读取凭证失败: no bus");
    await expect(account.client.restoreSession()).resolves.toBe(false);
    expect(host.sent).toEqual([]);
    expect(account.auth.getState().status).toBe("loggedOut");
  });

  it("offline at start: logged out for this run, the token kept for the next", async () => {
    host.secrets.set("refresh_token", "R1");
    host.service = () => {
      throw "https request failed: Couldn't resolve host name";
    };
    await expect(account.client.restoreSession()).resolves.toBe(false);
    expect(account.auth.getState().status).toBe("loggedOut");
    expect(host.secrets.get("refresh_token")).toBe("R1");
  });

  it("logout ends the login locally even when the store fails, and tells the service nothing", async () => {
    loggedIn();
    host.failSecret("secure_delete_token", "删除凭证失败: x");
    await expect(account.client.logout()).resolves.toBeUndefined();
    expect(account.auth.getState().status).toBe("loggedOut");
    host.failSecret("secure_delete_token", null);
    loggedIn();
    await account.client.logout();
    expect(host.secrets.has("refresh_token")).toBe(false);
    expect(host.sent).toEqual([]);
  });
});

describe("ensureInstallationId", () => {
  it("answers a stored id without a request", async () => {
    host.secrets.set("installation_id", "11111111-2222-4333-8444-555555555555");
    await expect(account.client.ensureInstallationId()).resolves.toBe("11111111-2222-4333-8444-555555555555");
    expect(host.sent).toEqual([]);
  });

  it("stores a new id only after the service accepted it, and tries a fresh one after a failure", async () => {
    host.service = () => answer(500);
    await expect(account.client.ensureInstallationId()).resolves.toBeNull();
    expect(host.secrets.has("installation_id")).toBe(false);
    host.service = () => answer(200, "");
    const id = await account.client.ensureInstallationId();
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    expect(host.secrets.get("installation_id")).toBe(id);
    const [first, second] = host.sent;
    expect(first.path).toBe("/installations/bootstrap");
    expect(first.body).toMatchObject({ app_code: "kestrova_studio", platform: clientPlatform().bootstrapPlatform });
    expect(second.body).toMatchObject({ installation_id: id });
    expect((first.body as { installation_id: string }).installation_id).not.toBe(id);
  });
});

describe("clientPlatform", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", "macos_studio", "macos"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "windows_studio", "windows"],
  ])("%s", (ua, deviceType, bootstrapPlatform) => {
    expect(clientPlatform(ua)).toEqual({ deviceType, bootstrapPlatform });
  });
});
