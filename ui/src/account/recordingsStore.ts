// The logged-in user's cloud game sessions, one page at a time.
import { createStore, type StoreApi } from "zustand/vanilla";
import { failureText } from "../model";
import { pathSegment, type AccountClient } from "./apiClient";

/** One item of the list answer, keys as the service sends them. */
export interface RecordingSummary {
  id: string | number;
  fileUuid?: string | null;
  name?: string | null;
  sportType?: string | null;
  startTime?: string | null;
  totalDots?: number | null;
  durationMs?: number | null;
  recordType?: unknown;
  videoStartTimeUtc?: string | null;
}

export const PAGE_SIZE = 20;

export interface RecordingsState {
  recordings: RecordingSummary[];
  page: number;
  total: number;
  loading: boolean;
  error: string | null;
  /** Never rejects; a silent fetch leaves the list on screen while it runs. */
  fetchPage(page: number, options?: { silent?: boolean }): Promise<void>;
  fetchDetail(id: string | number): Promise<unknown>;
  reset(): void;
}

export type RecordingsStore = StoreApi<RecordingsState>;

interface ListAnswer {
  data?: RecordingSummary[] | null;
  total?: number | null;
}

const START = { recordings: [], page: 1, total: 0, loading: false, error: null };

export function createRecordingsStore(client: AccountClient): RecordingsStore {
  return createStore<RecordingsState>()((set) => ({
    ...START,
    fetchPage: async (page, options = {}) => {
      set({ loading: !options.silent, error: null });
      try {
        const answer = await client.apiRequest<ListAnswer | null>("/recordings", { query: { page, limit: PAGE_SIZE } });
        set({
          recordings: Array.isArray(answer?.data) ? answer.data : [],
          total: typeof answer?.total === "number" ? answer.total : 0,
          page,
          loading: false,
        });
      } catch (failure) {
        set({ loading: false, error: failureText(failure) });
      }
    },
    fetchDetail: (id) => client.apiRequest(`/recordings/${pathSegment(id)}`),
    reset: () => set({ ...START }),
  }));
}
