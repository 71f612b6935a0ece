// The login state of the page. The access token lives only here, in memory.
import { createStore, type StoreApi } from "zustand/vanilla";

export type AuthStatus = "loggedOut" | "restoring" | "loggedIn";

/** The service's user object, renamed field by field and otherwise unchanged. */
export interface AuthUser {
  userId: unknown;
  userNo: unknown;
  nickname: unknown;
  avatarUrl: unknown;
}

export interface AuthState {
  status: AuthStatus;
  user: AuthUser | null;
  accessToken: string | null;
  setRestoring(): void;
  setSession(user: AuthUser, accessToken: string): void;
  clearSession(): void;
}

export type AuthStore = StoreApi<AuthState>;

export function createAuthStore(): AuthStore {
  return createStore<AuthState>()((set) => ({
    status: "loggedOut",
    user: null,
    accessToken: null,
    setRestoring: () => set({ status: "restoring" }),
    setSession: (user, accessToken) => set({ status: "loggedIn", user, accessToken }),
    clearSession: () => set({ status: "loggedOut", user: null, accessToken: null }),
  }));
}
