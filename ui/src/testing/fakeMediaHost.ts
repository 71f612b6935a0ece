// A native host that records every command of an export and keeps a small
// in-memory file system, so tests can see what an export leaves on disk.
import { fakeNativeHost, type FakeNativeHost } from "./fakeNativeHost";

export interface FakeMediaHost extends FakeNativeHost {
  files: Set<string>;
  dirs: Set<string>;
  /** The answer of the save dialog (null: cancelled). */
  savePath: string | null;
  /** A text makes the matching call reject with it. */
  failWhen: (name: string, args: Record<string, unknown>) => string | undefined;
  /** The calls of one command, in order. */
  callsOf(name: string): Record<string, unknown>[];
}

function parentOf(path: string): string {
  return path.slice(0, path.lastIndexOf("/"));
}

export function fakeMediaHost(): FakeMediaHost {
  const host = fakeNativeHost() as FakeMediaHost;
  host.files = new Set();
  host.dirs = new Set();
  host.savePath = null;
  host.failWhen = () => undefined;
  host.callsOf = (name) => host.calls.filter(([n]) => n === name).map(([, a]) => a);

  const checked =
    (name: string, run: (args: Record<string, unknown>) => unknown) =>
    (args: Record<string, unknown>) => {
      const failure = host.failWhen(name, args);
      if (failure !== undefined) throw failure;
      return run(args);
    };
  const write = (path: string) => {
    if (!host.dirs.has(parentOf(path))) throw `FFmpeg 剪辑失败: ${path}: No such file or directory`;
    host.files.add(path);
    return path;
  };
  const cut = (args: Record<string, unknown>) => write(args.outputPath as string);

  host.commands = {
    create_output_dir: checked("create_output_dir", (args) => {
      const video = args.videoPath as string;
      const dir = `${parentOf(video)}/${video.slice(video.lastIndexOf("/") + 1).replace(/\.[^.]*$/, "")}_clips`;
      host.dirs.add(dir);
      return dir;
    }),
    create_dir: checked("create_dir", (args) => {
      host.dirs.add(args.dirPath as string);
      return null;
    }),
    delete_path: checked("delete_path", (args) => {
      const root = args.path as string;
      for (const set of [host.files, host.dirs]) {
        for (const p of [...set]) if (p === root || p.startsWith(`${root}/`)) set.delete(p);
      }
      return null;
    }),
    delete_file: checked("delete_file", (args) => {
      host.files.delete(args.filePath as string);
      return null;
    }),
    ffmpeg_clip: checked("ffmpeg_clip", cut),
    ffmpeg_clip_v2: checked("ffmpeg_clip_v2", cut),
    ffmpeg_merge: checked("ffmpeg_merge", (args) => {
      for (const p of args.clipPaths as string[]) if (!host.files.has(p)) throw `片段文件不存在: ${p}`;
      return write(args.outputPath as string);
    }),
    pick_save_path: checked("pick_save_path", () => host.savePath),
    path_exists: checked("path_exists", (args) => host.files.has(args.path as string) || host.dirs.has(args.path as string)),
  };
  return host;
}
