// The one road to the remote account service: JSON over the host's HTTPS
// client, the bearer token, and one renewal of the login on 401. The refresh
// token and the installation id live in the platform credential store.
import { API_BASE_URL, httpsFetch, type HttpsResponse } from "../bridge/http";
import { invoke } from "../bridge/native";
import type { AuthStore, AuthUser } from "./authStore";

export const REFRESH_TOKEN_KEY = "refresh_token";
export const INSTALLATION_ID_KEY = "installation_id";
export const APP_CODE = "kestrova_studio";

/** The service's answer outside 200 to 299. */
export class ApiHttpError extends Error {
  readonly status: number;
  readonly body: unknown;
  constructor(status: number, body: unknown) {
    super(httpErrorMessage(status, body));
    this.name = "ApiHttpError";
    this.status = status;
    this.body = body;
  }
}

function httpErrorMessage(status: number, body: unknown): string {
  if (body !== null && typeof body === "object" && !Array.isArray(body)) {
    const { message, error } = body as Record<string, unknown>;
    if (typeof message === "string") return message;
    if (typeof error === "string") return error;
  }
  return `请求失败（HTTP ${status}）`;
}

/** Empty text is null; text that is not JSON stays text. */
export function parseAnswerBody(text: string): unknown {
  if (text === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export type QueryValue = string | number | boolean | null | undefined;

export interface ApiRequestOptions {
  method?: string;
  body?: unknown;
  auth?: boolean;
  query?: Record<string, QueryValue>;
}

/** The base address, the path as it stands, and the query without its empty entries. */
export function apiUrl(path: string, query: Record<string, QueryValue> = {}): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== undefined && value !== null) params.set(key, String(value));
  }
  const search = params.toString();
  return API_BASE_URL + path + (search ? `?${search}` : "");
}

/**
 * One path segment for a value that came from the service. Besides the
 * reserved characters, "." and ".." are escaped: HTTP clients resolve them
 * as dot-segments, which would send the request to another path.
 */
export function pathSegment(value: unknown): string {
  const encoded = encodeURIComponent(String(value));
  return encoded === "." || encoded === ".." ? encoded.replace(/\./g, "%2E") : encoded;
}

export interface ClientPlatform {
  deviceType: "macos_studio" | "windows_studio";
  bootstrapPlatform: "macos" | "windows";
}

/** The service knows only these two desktop platforms. */
export function clientPlatform(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent): ClientPlatform {
  return userAgent.includes("Mac")
    ? { deviceType: "macos_studio", bootstrapPlatform: "macos" }
    : { deviceType: "windows_studio", bootstrapPlatform: "windows" };
}

/** The service's `TokenResponse`. */
export interface TokenResponse {
  access_token: string;
  refresh_token: string;
  user: { user_id: unknown; user_no: unknown; nickname: unknown; avatar_url: unknown };
}

function authUserOf(answer: TokenResponse): AuthUser {
  const u = (answer.user ?? {}) as Partial<TokenResponse["user"]>;
  return { userId: u.user_id, userNo: u.user_no, nickname: u.nickname, avatarUrl: u.avatar_url };
}

const loadSecret = (key: string) => invoke<string | null>("secure_load_token", { key });
const storeSecret = (key: string, value: string) => invoke<null>("secure_store_token", { key, value });
const deleteSecret = (key: string) => invoke<null>("secure_delete_token", { key }).then(
  () => undefined,
  () => undefined,
);

export interface AccountClient {
  apiRequest<T = unknown>(path: string, options?: ApiRequestOptions): Promise<T>;
  refreshSession(): Promise<boolean>;
  /**
   * Stores the refresh token, then sets the session; resolves true when it
   * did. `current` says whether the login that fetched the answer still
   * stands (its dialog is open): when it does not, or no longer does once the
   * token is stored, the keyring is put back and the state stays as it is.
   */
  applySession(answer: TokenResponse, current?: () => boolean): Promise<boolean>;
  ensureInstallationId(): Promise<string | null>;
  restoreSession(): Promise<boolean>;
  logout(): Promise<void>;
}

/** The client of one login state; its refresh slot is shared by every request made through it. */
export function createAccountClient(auth: AuthStore): AccountClient {
  let refreshInFlight: Promise<boolean> | null = null;
  // Counts logouts: a renewal that began before the last one must change nothing when it ends.
  let logouts = 0;
  let keyringTail: Promise<unknown> = Promise.resolve();

  /**
   * Runs changes of the stored refresh token one after another, each with the
   * check it depends on, so that a login given up while the keyring writes
   * can undo its write before a logout's delete or another login's write.
   */
  function inKeyringOrder<T>(change: () => Promise<T>): Promise<T> {
    const run = keyringTail.then(change);
    keyringTail = run.catch(() => undefined);
    return run;
  }

  function send(url: string, method: string, body: string | null, withToken: boolean): Promise<HttpsResponse> {
    const headers: Array<[string, string]> = [["Content-Type", "application/json"]];
    const token = auth.getState().accessToken;
    if (withToken && token) headers.push(["Authorization", `Bearer ${token}`]);
    return httpsFetch({ url, method, headers, body });
  }

  async function apiRequest<T = unknown>(path: string, options: ApiRequestOptions = {}): Promise<T> {
    const { method = "GET", auth: withToken = true, query } = options;
    const url = apiUrl(path, query);
    const body = options.body === undefined ? null : JSON.stringify(options.body);
    let answer = await send(url, method, body, withToken);
    if (answer.status === 401 && withToken && (await refreshSession())) {
      // Headers are built again so the retry carries the new token; its answer is final.
      answer = await send(url, method, body, withToken);
    }
    const parsed = parseAnswerBody(answer.body);
    if (answer.status < 200 || answer.status > 299) throw new ApiHttpError(answer.status, parsed);
    return parsed as T;
  }

  function applySession(answer: TokenResponse, current: () => boolean = () => true): Promise<boolean> {
    return inKeyringOrder(async () => {
      if (!current()) return false;
      const before = await loadSecret(REFRESH_TOKEN_KEY).catch(() => null);
      await storeSecret(REFRESH_TOKEN_KEY, answer.refresh_token);
      if (!current()) {
        if (typeof before === "string") await storeSecret(REFRESH_TOKEN_KEY, before).catch(() => undefined);
        else await deleteSecret(REFRESH_TOKEN_KEY);
        return false;
      }
      auth.getState().setSession(authUserOf(answer), answer.access_token);
      return true;
    });
  }

  async function renew(): Promise<boolean> {
    const begunAfter = logouts;
    const current = () => logouts === begunAfter;
    let stored: string | null;
    try {
      stored = await loadSecret(REFRESH_TOKEN_KEY);
    } catch {
      return forget(current);
    }
    if (stored === null || stored === undefined) {
      if (current()) auth.getState().clearSession();
      return false;
    }
    let answer: TokenResponse;
    try {
      answer = await apiRequest<TokenResponse>("/auth/refresh", {
        method: "POST",
        body: { refresh_token: stored },
        auth: false,
      });
    } catch (failure) {
      if (failure instanceof ApiHttpError) return forget(current);
      // No answer at all (offline): this run ends logged out, but the token
      // may still be good, so the next start can try it again.
      if (current()) auth.getState().clearSession();
      return false;
    }
    try {
      return await applySession(answer, current);
    } catch {
      return forget(current);
    }
  }

  /** A failed renewal ends the login it renewed, not one made after a logout. */
  function forget(current: () => boolean): Promise<boolean> {
    return inKeyringOrder(async () => {
      if (!current()) return false;
      await deleteSecret(REFRESH_TOKEN_KEY);
      auth.getState().clearSession();
      return false;
    });
  }

  function refreshSession(): Promise<boolean> {
    if (refreshInFlight) return refreshInFlight;
    const run: Promise<boolean> = renew()
      .catch(() => false)
      .finally(() => {
        if (refreshInFlight === run) refreshInFlight = null;
      });
    refreshInFlight = run;
    return run;
  }

  async function ensureInstallationId(): Promise<string | null> {
    try {
      const stored = await loadSecret(INSTALLATION_ID_KEY);
      if (typeof stored === "string") return stored;
      const id = crypto.randomUUID();
      await apiRequest("/installations/bootstrap", {
        method: "POST",
        body: { installation_id: id, app_code: APP_CODE, platform: clientPlatform().bootstrapPlatform },
        auth: false,
      });
      await storeSecret(INSTALLATION_ID_KEY, id);
      return id;
    } catch {
      return null;
    }
  }

  async function restoreSession(): Promise<boolean> {
    let stored: string | null;
    try {
      stored = await loadSecret(REFRESH_TOKEN_KEY);
    } catch {
      auth.getState().clearSession();
      return false;
    }
    if (stored === null || stored === undefined) return false;
    auth.getState().setRestoring();
    return refreshSession();
  }

  async function logout(): Promise<void> {
    logouts += 1;
    // A 401 after the next login renews that login, not the one given up.
    refreshInFlight = null;
    await inKeyringOrder(() => deleteSecret(REFRESH_TOKEN_KEY));
    auth.getState().clearSession();
  }

  return { apiRequest, refreshSession, applySession, ensureInstallationId, restoreSession, logout };
}
