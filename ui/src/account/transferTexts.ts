// The phone-transfer dialog's texts and bars, from the store's entries.
import { formatBytes } from "../model";
import type { TransferEntry } from "./transferStore";

export const NO_ADDRESS_TEXT = "未检测到局域网地址——请确认电脑已连接 Wi-Fi 或网线";

/** The QR code the phone scans: light modules on the dialog's dark image frame. */
export const QR_IMAGE_OPTIONS = {
  width: 240,
  margin: 1,
  errorCorrectionLevel: "M",
  color: { dark: "#e5e7eb", light: "#11182700" },
} as const;

export function kindSign(kind: string): string {
  return kind === "kest" ? "📍 " : "🎬 ";
}

/** entryStatusText: "已完成", or "1.5 MB / 3.0 MB" */
export function entryStatusText(entry: TransferEntry): string {
  return entry.done ? "已完成" : `${formatBytes(entry.received)} / ${formatBytes(entry.size)}`;
}

/** The bar's fill in percent, at most 100; empty for a file of no bytes. */
export function entryFillPercent(entry: TransferEntry): number {
  return entry.size === 0 ? 0 : Math.min(100, (entry.received / entry.size) * 100);
}

export function closeButtonText(fileCount: number, sessionComplete: boolean): string {
  return fileCount > 0 && !sessionComplete ? "停止接收（可续传）" : "关闭";
}
