// Logging in without a password: the service hands out a device code shown
// as a QR code, the phone app approves it, and the page polls until then.
import { ApiHttpError, clientPlatform, type AccountClient, type TokenResponse } from "./apiClient";

/** The answer of POST /auth/device/start. */
export interface DeviceLoginStart {
  device_code: string;
  qr_payload: string;
  expires_in?: unknown;
  interval?: unknown;
}

export type PollOutcome = "approved" | "denied" | "expired";

export async function startDeviceLogin(client: AccountClient): Promise<DeviceLoginStart> {
  const installationId = await client.ensureInstallationId();
  const { deviceType } = clientPlatform();
  const body: Record<string, string> = {
    platform: deviceType,
    device_name: deviceType === "macos_studio" ? "Mac" : "Windows PC",
  };
  if (installationId !== null) body.installation_id = installationId;
  return client.apiRequest<DeviceLoginStart>("/auth/device/start", { method: "POST", body, auth: false });
}

const DEFAULT_EXPIRES_IN_S = 300;
const DEFAULT_INTERVAL_S = 5;
const MIN_PERIOD_MS = 1000;

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

/** How long the code lasts and how often to ask; a start answer without usable numbers still ends. */
export function pollTiming(start: Pick<DeviceLoginStart, "expires_in" | "interval">): { lifetimeMs: number; periodMs: number } {
  return {
    lifetimeMs: finiteOr(start.expires_in, DEFAULT_EXPIRES_IN_S) * 1000,
    periodMs: Math.max(MIN_PERIOD_MS, finiteOr(start.interval, DEFAULT_INTERVAL_S) * 1000),
  };
}

/**
 * Polls until the phone approves or denies, or the code runs out. On
 * "approved" the session is in place. Rejects only in one case: the phone
 * approved but the credential store refused the session, and the service then
 * ended the code; that store failure is what the user must see.
 */
export function pollDeviceLogin(client: AccountClient, start: DeviceLoginStart, signal: AbortSignal): Promise<PollOutcome> {
  const { lifetimeMs, periodMs } = pollTiming(start);
  const deadline = Date.now() + lifetimeMs;
  let storeFailure: { failure: unknown } | null = null;

  const end = (outcome: PollOutcome): PollOutcome => {
    if (outcome === "expired" && storeFailure) throw storeFailure.failure;
    return outcome;
  };

  const poll = async (): Promise<PollOutcome> => {
    if (signal.aborted || Date.now() > deadline) return end("expired");
    let answer: TokenResponse;
    try {
      answer = await client.apiRequest<TokenResponse>("/auth/device/token", {
        method: "POST",
        body: { device_code: start.device_code },
        auth: false,
      });
    } catch (failure) {
      if (failure instanceof ApiHttpError) {
        if (failure.status === 403) return end("denied");
        if (failure.status !== 428) return end("expired");
      }
      return later();
    }
    try {
      // An answer that arrives after the dialog closed logs nobody in.
      return (await client.applySession(answer, () => !signal.aborted)) ? "approved" : "expired";
    } catch (failure) {
      storeFailure = { failure };
      return later();
    }
  };

  // The next poll is scheduled only after the previous answer, so requests never overlap.
  const later = () => new Promise<PollOutcome>((resolve, reject) => {
    setTimeout(() => poll().then(resolve, reject), periodMs);
  });

  return poll();
}
