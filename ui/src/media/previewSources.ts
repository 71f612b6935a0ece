// Makes each video playable in the web view: a granted media URL of the file
// itself, or of a proxy the native side makes with ffmpeg. Proxy jobs run one
// at a time across every player, since each runs ffmpeg over a whole video.
import { grantedMediaUrl } from "../bridge/media";
import { invoke, listen, type NativeEvent } from "../bridge/native";
import {
  failureText,
  type EditorStore,
  type ProjectStore,
  type VideoMetadata,
  type VideoSource,
} from "../model";
import {
  choosePreviewRoute,
  isSplitRecording,
  joinedDurationFits,
  joinedPreviewPath,
  proxyJobProgress,
  type PreviewRoute,
  type ProxyJobEntry,
} from "./previewRoute";

export interface PreviewSource {
  src: string;
  isProxy: boolean;
}

export interface ProxyProgress {
  video_path: string;
  ratio: number;
}

export interface PreviewSources {
  choosePreviewRoute(video: VideoSource): PreviewRoute;
  ensurePreviewSource(video: VideoSource, options?: { forceProxy?: boolean }): Promise<PreviewSource>;
  registerProxyProgressListener(): void;
}

export interface PreviewSourceOptions {
  editor: EditorStore;
  userAgent?: string;
  /** Whether the video is still in the project; a job of a removed video is not started. */
  isVideoInProject?(videoId: string): boolean;
}

/** The failure of a proxy job dropped because its video was removed; no player is left to show it. */
export const REMOVED_VIDEO_TEXT = "视频已移除，不再生成预览";

export function createPreviewSources({ editor, userAgent, isVideoInProject = () => true }: PreviewSourceOptions): PreviewSources {
  const agent = userAgent ?? (typeof navigator !== "undefined" ? navigator.userAgent : "");
  const proxyJobsByPath = new Map<string, ProxyJobEntry>();
  const previewJobsInFlight = new Map<string, Promise<PreviewSource>>();
  let proxyQueue: Promise<unknown> = Promise.resolve();
  let listening = false;

  function onProgress(event: NativeEvent<ProxyProgress>) {
    const { video_path: path, ratio } = event.payload ?? ({} as ProxyProgress);
    const entry = proxyJobsByPath.get(path);
    if (!entry || typeof ratio !== "number") return;
    editor.getState().setProxyState(entry.videoId, { state: "generating", progress: proxyJobProgress(entry, ratio) });
  }

  function registerProxyProgressListener() {
    if (listening) return;
    listening = true;
    // Events of a call that settled before the subscription was active are simply missed.
    listen<ProxyProgress>("preview-proxy-progress", onProgress).catch(() => {
      listening = false;
    });
  }

  async function proxyOf(videoId: string, path: string, durationMs: number, segIndex: number, segCount: number) {
    proxyJobsByPath.set(path, { videoId, segIndex, segCount });
    try {
      return await invoke<string>("ensure_preview_proxy", { videoPath: path, durationMs });
    } finally {
      proxyJobsByPath.delete(path);
    }
  }

  async function joinedIsUsable(path: string, durations: number[]): Promise<boolean> {
    if (!(await invoke<boolean>("path_exists", { path }))) return false;
    try {
      const meta = await invoke<VideoMetadata>("ffmpeg_probe", { videoPath: path });
      if (joinedDurationFits(meta.durationMs, durations)) return true;
    } catch {
      // An unreadable file is joined again like a short one.
    }
    await invoke("delete_file", { filePath: path });
    return false;
  }

  async function ensureJoinedPreview(video: VideoSource): Promise<string> {
    const pieces = video.segments ?? [];
    const proxies: string[] = [];
    for (let i = 0; i < pieces.length; i++) {
      if (!isVideoInProject(video.id)) throw REMOVED_VIDEO_TEXT;
      proxies.push(await proxyOf(video.id, pieces[i].path, pieces[i].durationMs, i, pieces.length));
    }
    const output = joinedPreviewPath(proxies);
    if (await joinedIsUsable(output, pieces.map((p) => p.durationMs))) return output;
    return invoke<string>("ffmpeg_merge", { clipPaths: proxies, outputPath: output });
  }

  async function proxyJob(video: VideoSource): Promise<PreviewSource> {
    try {
      const path = isSplitRecording(video)
        ? await ensureJoinedPreview(video)
        : await proxyOf(video.id, video.path, video.durationMs, 0, 1);
      const src = await grantedMediaUrl(path);
      editor.getState().setProxyState(video.id, { state: "ready", path });
      return { src, isProxy: true };
    } catch (failure) {
      editor.getState().setProxyState(video.id, { state: "failed", message: failureText(failure) });
      throw failure;
    }
  }

  function start(video: VideoSource, route: PreviewRoute): Promise<PreviewSource> {
    if (route === "direct") return grantedMediaUrl(video.path).then((src) => ({ src, isProxy: false }));
    registerProxyProgressListener();
    editor.getState().setProxyState(video.id, { state: "generating", progress: 0 });
    // Jobs wait their turn one behind the other; a video removed meanwhile
    // gives its turn to the next job instead of holding the queue for minutes.
    const job = proxyQueue.then(() => {
      if (!isVideoInProject(video.id)) throw REMOVED_VIDEO_TEXT;
      return proxyJob(video);
    });
    proxyQueue = job.catch(() => undefined);
    return job;
  }

  return {
    choosePreviewRoute: (video) => choosePreviewRoute(video, agent),
    registerProxyProgressListener,
    ensurePreviewSource(video, options = {}) {
      const route: PreviewRoute = options.forceProxy ? "proxy" : choosePreviewRoute(video, agent);
      const key = `${video.id}:${route}`;
      const running = previewJobsInFlight.get(key);
      if (running) return running;
      const result = start(video, route);
      previewJobsInFlight.set(key, result);
      const forget = () => {
        if (previewJobsInFlight.get(key) === result) previewJobsInFlight.delete(key);
      };
      result.then(forget, forget);
      return result;
    },
  };
}

const byEditor = new WeakMap<EditorStore, PreviewSources>();

/** One set of jobs per editor store: the page's own, or a test's. */
export function previewSourcesFor(editor: EditorStore, project: ProjectStore): PreviewSources {
  let sources = byEditor.get(editor);
  if (!sources) {
    sources = createPreviewSources({
      editor,
      isVideoInProject: (id) => project.getState().videos.some((v) => v.id === id),
    });
    byEditor.set(editor, sources);
  }
  return sources;
}
