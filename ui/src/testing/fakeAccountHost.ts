// A native host for the account's tests: a credential store in memory and a
// remote service answered by a test's own function.
import type { HttpsRequest, HttpsResponse } from "../bridge/http";
import { fakeNativeHost, type FakeNativeHost } from "./fakeNativeHost";

export interface SentRequest {
  url: string;
  method: string;
  headers: Array<[string, string]>;
  /** The parsed JSON body, or null. */
  body: unknown;
  /** The path after the base address, with the query. */
  path: string;
}

/** Answers a request: a status and a body (JSON of an object, text as it stands), or a rejection. */
export type Service = (request: SentRequest) => { status: number; body?: unknown } | Promise<{ status: number; body?: unknown }>;

export interface FakeAccountHost extends FakeNativeHost {
  secrets: Map<string, string>;
  sent: SentRequest[];
  service: Service;
  /** Makes every credential-store command of this name fail with the text. */
  failSecret(command: "secure_store_token" | "secure_load_token" | "secure_delete_token", text: string | null): void;
}

export const TEST_BASE = "https://api.test.example/api/v1";

export function answer(status: number, body?: unknown) {
  return { status, body };
}

export function fakeAccountHost(service: Service = () => answer(404)): FakeAccountHost {
  const failures = new Map<string, string>();
  const base = fakeNativeHost();
  const host = base as FakeAccountHost;
  host.secrets = new Map();
  host.sent = [];
  host.service = service;
  host.failSecret = (command, text) => (text === null ? failures.delete(command) : failures.set(command, text));
  const failing = (name: string) => {
    const text = failures.get(name);
    if (text !== undefined) throw text;
  };
  host.commands.secure_load_token = ({ key }) => {
    failing("secure_load_token");
    return host.secrets.get(key as string) ?? null;
  };
  host.commands.secure_store_token = ({ key, value }) => {
    failing("secure_store_token");
    host.secrets.set(key as string, value as string);
    return null;
  };
  host.commands.secure_delete_token = ({ key }) => {
    failing("secure_delete_token");
    host.secrets.delete(key as string);
    return null;
  };
  host.commands.https_fetch = async (args): Promise<HttpsResponse> => {
    const request = args as unknown as HttpsRequest;
    const sent: SentRequest = {
      url: request.url,
      method: request.method,
      headers: request.headers,
      body: request.body ? JSON.parse(request.body) : null,
      path: request.url.startsWith(TEST_BASE) ? request.url.slice(TEST_BASE.length) : request.url,
    };
    host.sent.push(sent);
    const { status, body } = await host.service(sent);
    const text = body === undefined ? "" : typeof body === "string" ? body : JSON.stringify(body);
    return { status, ok: status >= 200 && status <= 299, body: text };
  };
  return host;
}

/** A `TokenResponse` of the user "小明". */
export function tokens(access: string, refresh: string) {
  return {
    access_token: access,
    refresh_token: refresh,
    user: { user_id: 7, user_no: "K1007", nickname: "小明", avatar_url: null },
  };
}

export const bearer = (request: SentRequest) => request.headers.find(([n]) => n === "Authorization")?.[1] ?? null;
