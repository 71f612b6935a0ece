// Texts of times and lengths shown in the page or passed to the clip commands.

function pad(n: number, width: number): string {
  return String(n).padStart(width, "0");
}

/** HH:MM:SS.mmm for the clip commands; rounded to whole ms (halves up), negatives as 0, hours unbounded. */
export function formatFfmpegTime(ms: number): string {
  const rounded = Math.round(ms);
  const t = Number.isFinite(rounded) && rounded > 0 ? rounded : 0;
  const hours = Math.floor(t / 3_600_000);
  const minutes = Math.floor((t % 3_600_000) / 60_000);
  const seconds = Math.floor((t % 60_000) / 1000);
  return `${pad(hours, 2)}:${pad(minutes, 2)}:${pad(seconds, 2)}.${pad(t % 1000, 3)}`;
}

/** MM:SS.t for players, tables and the timeline; minutes unbounded; a minus sign before negative times. */
export function formatClock(ms: number): string {
  if (!Number.isFinite(ms)) return formatClock(0);
  if (ms < 0) return `-${formatClock(-ms)}`;
  const s = Math.floor(ms / 1000);
  const tenths = Math.floor((ms % 1000) / 100);
  return `${pad(Math.floor(s / 60), 2)}:${pad(s % 60, 2)}.${tenths}`;
}

/** Whole seconds ("59秒") or minutes and seconds ("1分00秒"), rounded to the nearest second (halves up). */
export function formatDurationText(ms: number): string {
  const s = Number.isFinite(ms) ? Math.round(ms / 1000) : 0;
  if (s < 0) return `-${formatDurationText(-s * 1000)}`;
  const minutes = Math.floor(s / 60);
  const seconds = s % 60;
  if (minutes === 0) return `${seconds}秒`;
  return `${minutes}分${pad(seconds, 2)}秒`;
}
