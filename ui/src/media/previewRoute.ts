// Which videos the web view plays as they are and which go through a proxy,
// and the pure pieces of the proxy jobs: the joined preview's name, its
// reuse check and the progress of a job over several pieces.
import { fileExtension, type VideoSource } from "../model";

export type PreviewRoute = "direct" | "proxy";

const DIRECT_EXTENSIONS = new Set(["mp4", "mov", "m4v"]);

/** A joined name longer than this is replaced by a digest of the piece names. */
export const JOINED_NAME_LIMIT = 120;

export function isTenBitPixelFormat(pixFmt: string): boolean {
  return pixFmt.includes("10le") || pixFmt.includes("10be") || pixFmt.includes("p10");
}

export function isSplitRecording(video: Pick<VideoSource, "segments">): boolean {
  return (video.segments?.length ?? 0) > 1;
}

/** The web view of macOS decodes HEVC; the others (WebKitGTK among them) are not relied on to. */
export function choosePreviewRoute(
  video: Pick<VideoSource, "path" | "vCodec" | "pixFmt" | "segments">,
  userAgent: string,
): PreviewRoute {
  if (isSplitRecording(video)) return "proxy";
  if (!DIRECT_EXTENSIONS.has(fileExtension(video.path))) return "proxy";
  const codec = (video.vCodec ?? "").toLowerCase();
  if (codec === "h264" && !isTenBitPixelFormat(video.pixFmt ?? "")) return "direct";
  if ((codec === "hevc" || codec === "h265") && userAgent.includes("Mac")) return "direct";
  return "proxy";
}

function slashed(path: string): string {
  return path.replaceAll("\\", "/");
}

/** 64-bit FNV-1a of the UTF-8 bytes, as 16 lower-case hex digits. */
export function nameDigest(text: string): string {
  let h = 0xcbf29ce484222325n;
  for (const byte of new TextEncoder().encode(text)) {
    h ^= BigInt(byte);
    h = (h * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return h.toString(16).padStart(16, "0");
}

/**
 * Where the joined preview of these piece proxies lives: beside the first
 * proxy, named after the pieces. Cutting a long name short would let two
 * recordings that share their first pieces share one joined file, so a name
 * that does not fit becomes a digest of all of them.
 */
export function joinedPreviewPath(proxyPaths: readonly string[]): string {
  const names = proxyPaths.map((p) => {
    const s = slashed(p);
    const name = s.slice(s.lastIndexOf("/") + 1);
    return name.endsWith(".mp4") ? name.slice(0, -4) : name;
  });
  const joined = names.join("_");
  const stem = joined.length > JOINED_NAME_LIMIT ? nameDigest(joined) : joined;
  const first = slashed(proxyPaths[0] ?? "");
  return `${first.slice(0, first.lastIndexOf("/") + 1)}virtual_${stem}.mp4`;
}

/**
 * An existing joined file is trusted only when its length matches the pieces:
 * a join that was cut short (the app quit while ffmpeg ran) leaves a shorter
 * file under the final name. Proxies may differ from their sources by a few
 * frames per piece, hence the allowance.
 */
export function joinedDurationFits(probedMs: number, pieceDurationsMs: readonly number[]): boolean {
  const expected = pieceDurationsMs.reduce((a, b) => a + b, 0);
  const allowance = Math.max(1000, expected * 0.02);
  return Number.isFinite(probedMs) && Math.abs(probedMs - expected) <= allowance;
}

export interface ProxyJobEntry {
  videoId: string;
  segIndex: number;
  segCount: number;
}

/** The whole job's fraction when piece segIndex of segCount reports ratio. */
export function proxyJobProgress(entry: Pick<ProxyJobEntry, "segIndex" | "segCount">, ratio: number): number {
  return (entry.segIndex + ratio) / Math.max(1, entry.segCount);
}
