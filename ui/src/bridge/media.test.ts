import { afterEach, describe, expect, it } from "vitest";
import { setNativeHost, type NativeHost } from "./native";
import { convertFileSrc, grantedMediaUrl } from "./media";

const BASE = "http://127.0.0.1:40123/s3cr3t/";

function fakeHost(grant: (path: string) => Promise<unknown>, calls: string[]): NativeHost {
  return {
    invoke: (name, args) => {
      calls.push(`${name} ${String(args.path)}`);
      return grant(String(args.path));
    },
    listen: () => () => {},
    appDataDir: async () => "/data",
    appCacheDir: async () => "/cache",
    mediaBase: async () => {
      calls.push("mediaBase");
      return BASE;
    },
  };
}

afterEach(() => setNativeHost(null));

describe("media URLs", () => {
  it("encodes the whole path as one component", async () => {
    setNativeHost(fakeHost(async () => null, []));
    expect(await convertFileSrc("/视频/a b#1?.mp4")).toBe(
      BASE + "%2F%E8%A7%86%E9%A2%91%2Fa%20b%231%3F.mp4",
    );
  });

  it("builds the URL only after the grant resolved", async () => {
    const calls: string[] = [];
    let release!: () => void;
    const granted = new Promise<null>((resolve) => (release = () => resolve(null)));
    setNativeHost(fakeHost(() => granted, calls));
    const url = grantedMediaUrl("/v/a.mp4");
    await Promise.resolve();
    expect(calls).toEqual(["allow_media_path /v/a.mp4"]);
    release();
    expect(await url).toBe(BASE + "%2Fv%2Fa.mp4");
    expect(calls).toEqual(["allow_media_path /v/a.mp4", "mediaBase"]);
  });

  it("rejects with the grant's text and builds nothing", async () => {
    const calls: string[] = [];
    setNativeHost(fakeHost(() => Promise.reject("文件不存在: /v/x.mp4"), calls));
    await expect(grantedMediaUrl("/v/x.mp4")).rejects.toBe("文件不存在: /v/x.mp4");
    expect(calls).toEqual(["allow_media_path /v/x.mp4"]);
  });
});
