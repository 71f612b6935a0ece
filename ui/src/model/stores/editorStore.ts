// The editor's playback and editing state. Maps are replaced, never changed
// in place, so views tell a change by identity; a prune that removes nothing
// keeps the very same map.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { LoopRange, ProxyState, SegmentOverride } from "../records/view";

export type PreviewMode = "single" | "grid";

export const MIN_PX_PER_SECOND = 2;
export const MAX_PX_PER_SECOND = 200;

export interface EditorState {
  activeVideoId: string | null;
  previewMode: PreviewMode;
  isPlaying: boolean;
  /** Position at the last seek, pause or switch; it does not follow playback. */
  playheadMs: number;
  pendingSeekMs: number | null;
  pxPerSecond: number;
  /** clipKey -> trim */
  segmentOverrides: ReadonlyMap<string, SegmentOverride>;
  /** text form of a dot id -> video id chosen for that moment */
  angleOverrides: ReadonlyMap<string, string>;
  proxyByVideo: ReadonlyMap<string, ProxyState>;
  loopRange: LoopRange | null;

  setActiveVideo(id: string): void;
  setPreviewMode(mode: PreviewMode): void;
  activateVideoAt(id: string, ms: number, options?: { keepPlaying?: boolean }): void;
  setPlaying(flag: boolean): void;
  snapshotPlayhead(ms: number): void;
  requestSeek(id: string, ms: number): void;
  consumeSeek(): void;
  setPxPerSecond(value: number): void;
  setSegmentOverride(key: string, override: SegmentOverride): void;
  /** Choosing the camera already chosen (or null) cancels the choice. */
  setAngleOverride(dotKey: string, videoId: string | null): void;
  pruneSegmentOverrides(keys: ReadonlySet<string>): void;
  pruneAngleOverrides(dotKeys: ReadonlySet<string>, videoIds: ReadonlySet<string>): void;
  clearOverridesForVideo(videoId: string): void;
  setProxyState(videoId: string, state: ProxyState): void;
  /** Setting the range already set clears it. */
  setLoopRange(range: LoopRange | null): void;
}

export type EditorStore = StoreApi<EditorState>;

/** The entries of map that keep passes; the same map when none goes. */
function filterMap<K, V>(map: ReadonlyMap<K, V>, keep: (key: K, value: V) => boolean): ReadonlyMap<K, V> {
  let next: Map<K, V> | null = null;
  for (const [k, v] of map) {
    if (keep(k, v)) continue;
    next ??= new Map(map);
    next.delete(k);
  }
  return next ?? map;
}

function sameRange(a: LoopRange, b: LoopRange): boolean {
  return a.videoId === b.videoId && a.startMs === b.startMs && a.endMs === b.endMs;
}

export function createEditorStore(): EditorStore {
  return createStore<EditorState>()((set, get) => ({
    activeVideoId: null,
    previewMode: "single",
    isPlaying: false,
    playheadMs: 0,
    pendingSeekMs: null,
    pxPerSecond: 20,
    segmentOverrides: new Map(),
    angleOverrides: new Map(),
    proxyByVideo: new Map(),
    loopRange: null,

    setActiveVideo: (id) => {
      if (get().activeVideoId === id) return;
      set({ activeVideoId: id, isPlaying: false, playheadMs: 0, pendingSeekMs: null, loopRange: null });
    },
    setPreviewMode: (mode) => set({ previewMode: mode }),
    activateVideoAt: (id, ms, options) => {
      const s = get();
      if (s.activeVideoId === id) return;
      set({
        activeVideoId: id,
        playheadMs: ms,
        pendingSeekMs: ms,
        isPlaying: options?.keepPlaying === true ? s.isPlaying : false,
      });
    },
    setPlaying: (flag) => set({ isPlaying: flag }),
    snapshotPlayhead: (ms) => set({ playheadMs: ms }),
    requestSeek: (id, ms) => {
      const s = get();
      const change: Partial<EditorState> = { pendingSeekMs: ms, playheadMs: ms };
      if (s.activeVideoId !== id) {
        change.activeVideoId = id;
        change.isPlaying = false;
      }
      const loop = s.loopRange;
      if (loop && (loop.videoId !== id || ms < loop.startMs || ms > loop.endMs)) change.loopRange = null;
      set(change);
    },
    consumeSeek: () => set({ pendingSeekMs: null }),
    setPxPerSecond: (value) =>
      set({ pxPerSecond: Math.min(MAX_PX_PER_SECOND, Math.max(MIN_PX_PER_SECOND, value)) }),
    setSegmentOverride: (key, override) => {
      const next = new Map(get().segmentOverrides);
      next.set(key, override);
      set({ segmentOverrides: next });
    },
    setAngleOverride: (dotKey, videoId) => {
      const current = get().angleOverrides;
      const next = new Map(current);
      if (videoId === null || current.get(dotKey) === videoId) {
        if (!current.has(dotKey)) return;
        next.delete(dotKey);
      } else {
        next.set(dotKey, videoId);
      }
      set({ angleOverrides: next });
    },
    pruneSegmentOverrides: (keys) => {
      const current = get().segmentOverrides;
      const next = filterMap(current, (k) => keys.has(k));
      if (next !== current) set({ segmentOverrides: next });
    },
    pruneAngleOverrides: (dotKeys, videoIds) => {
      const current = get().angleOverrides;
      const next = filterMap(current, (k, v) => dotKeys.has(k) && videoIds.has(v));
      if (next !== current) set({ angleOverrides: next });
    },
    clearOverridesForVideo: (videoId) => {
      const prefix = `${videoId}:`;
      const current = get().segmentOverrides;
      const next = filterMap(current, (k) => !k.startsWith(prefix));
      if (next !== current) set({ segmentOverrides: next });
    },
    setProxyState: (videoId, state) => {
      const next = new Map(get().proxyByVideo);
      next.set(videoId, state);
      set({ proxyByVideo: next });
    },
    setLoopRange: (range) => {
      const current = get().loopRange;
      set({ loopRange: range && current && sameRange(range, current) ? null : range });
    },
  }));
}
