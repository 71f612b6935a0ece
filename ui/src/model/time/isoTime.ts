// ISO 8601 time texts. The parser is our own and strict on purpose: the
// engines the page runs in (V8 in tests, the web view's engine) disagree on
// loose forms, and a mark must align the same way everywhere.

const ISO_TIME =
  /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?(Z|[+-]\d{2}:\d{2})?)?$/;

const MS_PER_DAY = 86_400_000;

/** Largest distance from 1970 that a time value may have, in milliseconds. */
export const MAX_TIME_MS = 8.64e15;

function isLeapYear(y: number): boolean {
  return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
}

function daysInMonth(y: number, m: number): number {
  return [31, isLeapYear(y) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1];
}

/** Days from 1970-01-01 to the given proleptic Gregorian date. */
function daysFromCivil(y: number, m: number, d: number): number {
  const yy = m <= 2 ? y - 1 : y;
  const era = Math.floor(yy / 400);
  const yoe = yy - era * 400;
  const mp = (m + 9) % 12;
  const doy = Math.floor((153 * mp + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146_097 + doe - 719_468;
}

/**
 * Milliseconds since 1970 UTC of an ISO 8601 text (YYYY-MM-DD, optionally
 * "T"hh:mm[:ss[.fraction]] and a zone "Z" or ±hh:mm), or null when the text
 * does not convert. A date alone is UTC midnight; a time without a zone is
 * local time of the machine. A fraction finer than milliseconds is cut off.
 */
export function parseTimeText(text: string): number | null {
  const m = ISO_TIME.exec(text);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (m[4] === undefined) return daysFromCivil(year, month, day) * MS_PER_DAY;

  const hour = Number(m[4]);
  const minute = Number(m[5]);
  const second = m[6] === undefined ? 0 : Number(m[6]);
  const ms = m[7] === undefined ? 0 : Number(m[7].slice(0, 3).padEnd(3, "0"));
  // 24:00 is the end of the day, as in the ECMAScript date format; nothing later.
  const endOfDay = hour === 24 && minute === 0 && second === 0 && /^0*$/.test(m[7] ?? "");
  if ((hour > 23 && !endOfDay) || minute > 59 || second > 59) return null;

  const zone = m[8];
  if (zone === undefined) {
    const local = new Date(0);
    local.setFullYear(year, month - 1, day);
    local.setHours(hour, minute, second, ms);
    const t = local.getTime();
    return Number.isNaN(t) ? null : t;
  }
  let zoneOffsetMs = 0;
  if (zone !== "Z") {
    const zh = Number(zone.slice(1, 3));
    const zm = Number(zone.slice(4, 6));
    if (zh > 23 || zm > 59) return null;
    zoneOffsetMs = (zone[0] === "-" ? -1 : 1) * (zh * 3_600_000 + zm * 60_000);
  }
  const utc =
    daysFromCivil(year, month, day) * MS_PER_DAY + hour * 3_600_000 + minute * 60_000 + second * 1000 + ms;
  return utc - zoneOffsetMs;
}

/**
 * The UTC text YYYY-MM-DDTHH:mm:ss.sssZ of a time, its fraction of a
 * millisecond cut toward zero. Throws when the time cannot be written
 * (not finite, or beyond 8.64 × 10^15 ms either side of 1970).
 */
export function formatUtcTime(ms: number): string {
  const t = Math.trunc(ms);
  if (!Number.isFinite(t) || Math.abs(t) > MAX_TIME_MS) {
    throw new RangeError(`时间超出可表示范围: ${ms}`);
  }
  return new Date(t).toISOString();
}
