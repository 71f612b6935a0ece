import { afterEach, describe, expect, it } from "vitest";
import { setNativeHost, type NativeHost } from "../../bridge/native";
import { loadMarkerFile } from "./markerFile";

const legacy = '{"dot_records": [{"recording_time": 1000, "action": "进球", "timestamp": "2024-05-01T10:00:01Z"}]}';

/** A host whose commands answer from the table; records every call. */
function fakeHost(answers: Record<string, () => Promise<unknown>>) {
  const calls: [string, Record<string, unknown>][] = [];
  const host: NativeHost = {
    invoke: (name, args) => {
      calls.push([name, args]);
      const answer = answers[name];
      return answer ? answer() : Promise.reject(`unknown command ${name}`);
    },
    listen: () => () => {},
    appDataDir: async () => "/data",
    appCacheDir: async () => "/cache",
  };
  setNativeHost(host);
  return calls;
}

describe("loadMarkerFile", () => {
  afterEach(() => setNativeHost(null));

  it.each([
    ["/m/game.kest", "decrypt_kest_file"],
    ["/m/GAME.KEST", "decrypt_kest_file"],
    ["/m/game.Txt", "decrypt_kest_file"],
    ["/m/game.json", "read_file_text"],
    ["/m/game", "read_file_text"],
  ])("reads %s through %s", async (path, command) => {
    const calls = fakeHost({ decrypt_kest_file: async () => legacy, read_file_text: async () => legacy });
    const marks = await loadMarkerFile(path);
    expect(calls).toEqual([[command, { filePath: path }]]);
    expect(marks.dotRecords.map((d) => d.action)).toEqual(["进球"]);
  });

  it("loads a text that begins with a byte-order mark and blank lines", async () => {
    fakeHost({ read_file_text: async () => `\ufeff\n\u3000\n${legacy}\n` });
    await expect(loadMarkerFile("/m/a.json")).resolves.toMatchObject({ totalDots: 1 });
  });

  it.each<[unknown, string]>([
    [null, "文件内容为空"],
    [" \t\u00a0\n", "文件内容为空"],
    ["kest-binary-garbage", "无法识别的打点文件：仅支持 .kest（v3/v4 加密）或 timeline JSON"],
    ["[1, 2]", "无法识别的 JSON 格式"],
  ])("refuses the text %j with %s", async (text, message) => {
    fakeHost({ read_file_text: async () => text });
    await expect(loadMarkerFile("/m/a.json")).rejects.toThrow(message);
  });

  it("rejects with the command's own text", async () => {
    fakeHost({ decrypt_kest_file: () => Promise.reject("解密失败: HMAC 校验失败") });
    await expect(loadMarkerFile("/m/a.kest")).rejects.toBe("解密失败: HMAC 校验失败");
  });
});
