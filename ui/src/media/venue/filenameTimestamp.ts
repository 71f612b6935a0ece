// Capture times that cameras and phones write into their file names.

// Tried in this order; only each pattern's leftmost match counts.
const PATTERNS = [
  /(\d{4})(\d{2})(\d{2})[_-](\d{2})(\d{2})(\d{2})/,
  /(\d{4})-(\d{2})-(\d{2})-(\d{2})-(\d{2})-(\d{2})/,
  /(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})/,
];

/**
 * The capture start in a file name as milliseconds since the epoch, read in
 * the machine's local time zone, or null.
 * parseFilenameTimestamp("cam1_20240601_153000.mp4") is 2024-06-01 15:30:00 local.
 */
export function parseFilenameTimestamp(name: string): number | null {
  for (const pattern of PATTERNS) {
    const m = pattern.exec(name);
    if (!m) continue;
    const [year, month, day, hour, minute, second] = m.slice(1).map(Number);
    const counts =
      year >= 2000 && year <= 2100 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
      hour <= 23 && minute <= 59 && second <= 59;
    // A day past the month's end runs on into the next month, as the Date constructor does.
    if (counts) return new Date(year, month - 1, day, hour, minute, second).getTime();
  }
  return null;
}
