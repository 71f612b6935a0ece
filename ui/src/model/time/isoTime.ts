// ISO 8601 time texts. The parser is our own and strict on purpose: the
// engines the page runs in (V8 in tests, the web view's engine) disagree on
// loose forms, and a mark must align the same way everywhere.

/**
 * The fields of YYYY-MM-DD["T"hh:mm[:ss[.fraction]][Z|±hh:mm]], read by hand:
 * a mark file holds thousands of times, and a regular expression's match and
 * its texts cost more than the whole conversion. -1 stands for a field the
 * text leaves out; the fraction is its first three digits as milliseconds and
 * whether any digit is not 0; the zone is in minutes east, null for none.
 */
interface TimeFields {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  ms: number;
  fractionZero: boolean;
  zoneMinutes: number | null;
}

const ZERO = 48;
const NINE = 57;

/** The number written by the `count` ASCII digits at `at`, or -1. */
function digits(text: string, at: number, count: number): number {
  if (at + count > text.length) return -1;
  let n = 0;
  for (let i = at; i < at + count; i++) {
    const c = text.charCodeAt(i);
    if (c < ZERO || c > NINE) return -1;
    n = n * 10 + (c - ZERO);
  }
  return n;
}

function readFields(text: string): TimeFields | null {
  const year = digits(text, 0, 4);
  const month = text.charCodeAt(4) === 45 /* - */ ? digits(text, 5, 2) : -1;
  const day = text.charCodeAt(7) === 45 ? digits(text, 8, 2) : -1;
  if (year < 0 || month < 0 || day < 0) return null;
  const f: TimeFields = { year, month, day, hour: -1, minute: -1, second: -1, ms: 0, fractionZero: true, zoneMinutes: null };
  if (text.length === 10) return f;
  if (text.charCodeAt(10) !== 84 /* T */ || text.charCodeAt(13) !== 58 /* : */) return null;
  f.hour = digits(text, 11, 2);
  f.minute = digits(text, 14, 2);
  if (f.hour < 0 || f.minute < 0) return null;
  let i = 16;
  if (text.charCodeAt(i) === 58) {
    f.second = digits(text, i + 1, 2);
    if (f.second < 0) return null;
    i += 3;
    if (text.charCodeAt(i) === 46 /* . */) {
      const start = ++i;
      let ms = 0;
      for (; i < text.length; i++) {
        const c = text.charCodeAt(i);
        if (c < ZERO || c > NINE) break;
        if (i - start < 3) ms = ms * 10 + (c - ZERO);
        if (c !== ZERO) f.fractionZero = false;
      }
      const count = i - start;
      if (count === 0) return null;
      f.ms = count >= 3 ? ms : ms * (count === 1 ? 100 : 10);
    }
  }
  if (i === text.length) return f;
  const sign = text.charCodeAt(i);
  if (sign === 90 /* Z */ && i + 1 === text.length) {
    f.zoneMinutes = 0;
    return f;
  }
  if ((sign !== 43 /* + */ && sign !== 45) || i + 6 !== text.length || text.charCodeAt(i + 3) !== 58) return null;
  const zh = digits(text, i + 1, 2);
  const zm = digits(text, i + 4, 2);
  if (zh < 0 || zm < 0 || zh > 23 || zm > 59) return null;
  f.zoneMinutes = (sign === 45 ? -1 : 1) * (zh * 60 + zm);
  return f;
}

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
  const f = readFields(text);
  if (!f) return null;
  const { year, month, day, hour, minute } = f;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour < 0) return daysFromCivil(year, month, day) * MS_PER_DAY;

  const second = Math.max(0, f.second);
  const ms = f.ms;
  // 24:00 is the end of the day, as in the ECMAScript date format; nothing later.
  const endOfDay = hour === 24 && minute === 0 && second === 0 && f.fractionZero;
  if ((hour > 23 && !endOfDay) || minute > 59 || second > 59) return null;

  if (f.zoneMinutes === null) {
    const local = new Date(0);
    local.setFullYear(year, month - 1, day);
    local.setHours(hour, minute, second, ms);
    const t = local.getTime();
    return Number.isNaN(t) ? null : t;
  }
  const utc =
    daysFromCivil(year, month, day) * MS_PER_DAY + hour * 3_600_000 + minute * 60_000 + second * 1000 + ms;
  return utc - f.zoneMinutes * 60_000;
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
