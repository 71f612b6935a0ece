import { createStore, type StoreApi } from "zustand/vanilla";

export type ViewName = "editor" | "library";

export interface ViewState {
  view: ViewName;
  setView(view: ViewName): void;
}

export type ViewStore = StoreApi<ViewState>;

export function createViewStore(): ViewStore {
  return createStore<ViewState>()((set) => ({
    view: "editor",
    setView: (view) => set({ view }),
  }));
}
