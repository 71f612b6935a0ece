// The page's only road to the remote service: the host's HTTPS client. The
// host sends the request itself and refuses every URL that is not https://
// to one of the service's API hosts (redirects included), so a refusal
// arrives here as a rejected promise like any failure to connect.
import { invoke } from "./native";

/** The REST base address of the remote service, a build setting (ends in "/api/v1"). */
export const API_BASE_URL: string = __KESTROVA_API_BASE_URL__;

export interface HttpsRequest {
  url: string;
  method: string;
  /** Sent in this order; a name may repeat. */
  headers: Array<[string, string]>;
  body?: string | null;
}

export interface HttpsResponse {
  status: number;
  /** True for a status from 200 to 299. */
  ok: boolean;
  body: string;
}

/** The name of the host service; it is not one of the native commands. */
export const HTTPS_FETCH = "https_fetch";

/** Sends one request; rejects with the host's text when refused or when no answer arrives. */
export function httpsFetch(request: HttpsRequest): Promise<HttpsResponse> {
  return invoke<HttpsResponse>(HTTPS_FETCH, {
    url: request.url,
    method: request.method,
    headers: request.headers,
    body: request.body ?? null,
  });
}
