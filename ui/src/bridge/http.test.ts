import { afterEach, describe, expect, it } from "vitest";
import { httpsFetch } from "./http";
import { setNativeHost } from "./native";

describe("httpsFetch", () => {
  afterEach(() => setNativeHost(null));

  it("hands the request to the host's HTTPS service and passes its answer on", async () => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    setNativeHost({
      invoke: async (name, args) => {
        calls.push([name, args]);
        return { status: 200, ok: true, body: "{}" };
      },
      listen: () => () => {},
      appDataDir: async () => "/data",
      appCacheDir: async () => "/cache",
    });
    const answer = await httpsFetch({
      url: "https://api.kestrova.example/api/v1/recordings",
      method: "GET",
      headers: [["Content-Type", "application/json"]],
    });
    expect(answer).toEqual({ status: 200, ok: true, body: "{}" });
    expect(calls).toEqual([
      [
        "https_fetch",
        {
          url: "https://api.kestrova.example/api/v1/recordings",
          method: "GET",
          headers: [["Content-Type", "application/json"]],
          body: null,
        },
      ],
    ]);
  });

  it("rejects with the host's text", async () => {
    setNativeHost({
      invoke: () => Promise.reject("url not allowed: http://x/"),
      listen: () => () => {},
      appDataDir: async () => "/data",
      appCacheDir: async () => "/cache",
    });
    await expect(httpsFetch({ url: "http://x/", method: "GET", headers: [] })).rejects.toBe(
      "url not allowed: http://x/",
    );
  });
});
