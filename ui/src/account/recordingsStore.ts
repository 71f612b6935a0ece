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
  /**
   * Never rejects; a silent fetch leaves the list on screen while it runs.
   * Only the answer to the latest fetch is applied; a silent fetch while
   * another runs sends nothing and ends with it.
   */
  fetchPage(page: number, options?: { silent?: boolean }): Promise<void>;
  fetchDetail(id: string | number): Promise<unknown>;
  /** Back to the start; answers still on their way are dropped. */
  reset(): void;
}

export type RecordingsStore = StoreApi<RecordingsState>;

interface ListAnswer {
  data?: RecordingSummary[] | null;
  total?: number | null;
}

const START = { recordings: [], page: 1, total: 0, loading: false, error: null };

export function createRecordingsStore(client: AccountClient): RecordingsStore {
  // Answers arrive in any order: each fetch takes a number, and an answer is
  // applied only while its number is the latest (a reset takes one too).
  let latest = 0;
  let running: Promise<void> | null = null;

  return createStore<RecordingsState>()((set) => ({
    ...START,
    fetchPage: (page, options = {}) => {
      // A refresh never replaces a fetch in flight, whose answer is as fresh:
      // the user's page change stands, and one refocus that brings two focus
      // events sends one request.
      if (options.silent && running) return running;
      const ticket = ++latest;
      set({ loading: !options.silent, error: null });
      const run = (async () => {
        try {
          const answer = await client.apiRequest<ListAnswer | null>("/recordings", { query: { page, limit: PAGE_SIZE } });
          if (ticket !== latest) return;
          set({
            recordings: Array.isArray(answer?.data) ? answer.data : [],
            total: typeof answer?.total === "number" ? answer.total : 0,
            page,
            loading: false,
          });
        } catch (failure) {
          if (ticket === latest) set({ loading: false, error: failureText(failure) });
        } finally {
          if (ticket === latest) running = null;
        }
      })();
      running = run;
      return run;
    },
    fetchDetail: (id) => client.apiRequest(`/recordings/${pathSegment(id)}`),
    reset: () => {
      latest += 1;
      running = null;
      set({ ...START });
    },
  }));
}
