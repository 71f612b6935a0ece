// What the phone sends over the local network: the announced files with
// their progress, and the hand-over of every finished file to the project.
import { createStore, type StoreApi } from "zustand/vanilla";
import { invoke, listen } from "../bridge/native";
import { addVideoFile, type VideoLoadStores } from "../media/addVideoFile";
import { loadMarkerIntoProject, type ProjectStore } from "../model";

/** The running receiver as `start_transfer_receiver` answers it. */
export interface ReceiverInfo {
  port: number;
  token: string;
  addresses: string[];
  qr_payload: string;
}

/** One announced file of a "transfer://manifest" event. */
export interface FileMeta {
  id: string;
  kind: string;
  name: string;
  size: number;
}

export interface TransferEntry {
  id: string;
  /** "kest" for a mark file; anything else is a video. */
  kind: string;
  name: string;
  size: number;
  received: number;
  done: boolean;
}

export interface TransferState {
  files: TransferEntry[];
  sessionComplete: boolean;
  start(): Promise<ReceiverInfo>;
  stop(): Promise<void>;
  reset(): void;
}

export type TransferStore = StoreApi<TransferState>;

/** Where finished files go; each loader reports its own failures and never rejects. */
export interface TransferLoaders {
  loadMarker(path: string): Promise<void>;
  addVideo(path: string): Promise<void>;
}

/**
 * Merges announced files into the list by id: a new id is appended, a known
 * one keeps its place and takes the announced kind, name and size; a finished
 * file stays finished, any other starts again from 0.
 */
export function mergeManifest(files: readonly TransferEntry[], announced: readonly FileMeta[]): TransferEntry[] {
  const next = files.slice();
  const at = new Map(next.map((f, i) => [f.id, i]));
  for (const meta of announced) {
    const i = at.get(meta.id);
    const entry: TransferEntry = { id: meta.id, kind: meta.kind, name: meta.name, size: meta.size, received: 0, done: false };
    if (i === undefined) {
      at.set(meta.id, next.length);
      next.push(entry);
    } else {
      next[i] = next[i].done ? { ...entry, done: true, received: meta.size } : entry;
    }
  }
  return next;
}

export function applyProgress(files: readonly TransferEntry[], id: string, received: number): TransferEntry[] {
  return files.map((f) => (f.id === id ? { ...f, received } : f));
}

export function markDone(files: readonly TransferEntry[], id: string): TransferEntry[] {
  return files.map((f) => (f.id === id ? { ...f, done: true, received: f.size } : f));
}

const isText = (v: unknown): v is string => typeof v === "string";
const isCount = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && v >= 0;

/** The well-formed announced files of a manifest payload. */
export function announcedFiles(payload: unknown): FileMeta[] {
  const files = (payload as { files?: unknown } | null)?.files;
  if (!Array.isArray(files)) return [];
  return files
    .filter((f): f is FileMeta => typeof f === "object" && f !== null && isText(f.id) && isText(f.kind) && isText(f.name) && isCount(f.size))
    .map(({ id, kind, name, size }) => ({ id, kind, name, size }));
}

export function createTransferStore(loaders: TransferLoaders): TransferStore {
  // Once per run; a failed registration is tried again by the next start.
  let registration: Promise<void> | null = null;
  // A file that arrives twice in one run (the phone re-sends it) joins the project once.
  const handedOver = new Set<string>();

  const handOver = (kind: string, path: string) => {
    if (handedOver.has(path)) return;
    handedOver.add(path);
    if (kind === "kest") {
      void loaders.loadMarker(path);
      return;
    }
    // The probe does not need the grant; the player does, later.
    invoke("allow_media_path", { path }).catch(() => {});
    void loaders.addVideo(path);
  };

  const store = createStore<TransferState>()((set, get) => {
    const registerTransferListeners = (): Promise<void> => {
      registration ??= Promise.allSettled([
        listen("transfer://manifest", (e) => {
          set({ files: mergeManifest(get().files, announcedFiles(e.payload)), sessionComplete: false });
        }),
        listen("transfer://progress", (e) => {
          const { id, received } = (e.payload ?? {}) as { id?: unknown; received?: unknown };
          if (!isText(id) || !isCount(received) || !get().files.some((f) => f.id === id)) return;
          set({ files: applyProgress(get().files, id, received) });
        }),
        listen("transfer://file-done", (e) => {
          const { id, kind, path } = (e.payload ?? {}) as { id?: unknown; kind?: unknown; path?: unknown };
          if (isText(id) && get().files.some((f) => f.id === id)) set({ files: markDone(get().files, id) });
          if (isText(path) && path !== "") handOver(isText(kind) ? kind : "video", path);
        }),
        listen("transfer://complete", () => set({ sessionComplete: true })),
      ]).then((results) => {
        const failed = results.find((r) => r.status === "rejected");
        if (!failed) return;
        // All four or none: the next start subscribes afresh, so no handler may stay twice.
        for (const r of results) if (r.status === "fulfilled") r.value();
        registration = null;
        throw failed.reason;
      });
      return registration;
    };

    return {
      files: [],
      sessionComplete: false,
      start: async () => {
        // Listening first, so that no event of the coming transfer is missed.
        await registerTransferListeners();
        return invoke<ReceiverInfo>("start_transfer_receiver");
      },
      stop: () => invoke("stop_transfer_receiver").then(
        () => {},
        () => {},
      ),
      reset: () => set({ files: [], sessionComplete: false }),
    };
  });
  return store;
}

const byProject = new WeakMap<ProjectStore, TransferStore>();

/**
 * The one transfer store of a set of page stores: the page's own, or a test's.
 * Its listeners and the files already handed over last as long as the set.
 */
export function transferStoreFor(stores: VideoLoadStores): TransferStore {
  let store = byProject.get(stores.project);
  if (!store) {
    store = createTransferStore({
      loadMarker: (path) => loadMarkerIntoProject(path, stores),
      addVideo: (path) => addVideoFile(path, {}, stores),
    });
    byProject.set(stores.project, store);
  }
  return store;
}
