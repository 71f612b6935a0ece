// The account's state reaches screens through a context, like the page's
// stores, so a test mounts a screen on a fresh login and library.
import { createContext, useContext } from "react";
import { createAccountClient, type AccountClient } from "./apiClient";
import { createAuthStore, type AuthStore } from "./authStore";
import { createRecordingsStore, type RecordingsStore } from "./recordingsStore";

export interface Account {
  auth: AuthStore;
  client: AccountClient;
  recordings: RecordingsStore;
}

/** A new, independent login with its own refresh slot and library. */
export function createAccount(): Account {
  const auth = createAuthStore();
  const client = createAccountClient(auth);
  return { auth, client, recordings: createRecordingsStore(client) };
}

export const AccountContext = createContext<Account | null>(null);

export function useAccount(): Account {
  const account = useContext(AccountContext);
  if (!account) throw new Error("useAccount needs an AccountContext.Provider above the screen");
  return account;
}
