// Lenient readers for the JSON that mark files and the cloud service hand us.
// Keys are read as own properties only, so a document cannot reach anything
// through the prototype chain; values are only ever treated as data.

export type JsonObject = Record<string, unknown>;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function own(obj: JsonObject, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(obj, key) ? obj[key] : undefined;
}

/** The raw value under key (undefined when the object lacks it). */
export function readValue(obj: JsonObject, key: string): unknown {
  return own(obj, key);
}

/** A string of at least one character, else undefined. */
export function readText(obj: JsonObject, key: string): string | undefined {
  const v = own(obj, key);
  return typeof v === "string" && v.length > 0 ? v : undefined;
}

/** A JSON number, else undefined. */
export function readNumber(obj: JsonObject, key: string): number | undefined {
  const v = own(obj, key);
  return typeof v === "number" ? v : undefined;
}

/** An object, else undefined. */
export function readObject(obj: JsonObject, key: string): JsonObject | undefined {
  const v = own(obj, key);
  return isJsonObject(v) ? v : undefined;
}

// Tab, LF, VT, FF, CR, space, NBSP, U+1680, U+2000..U+200A, LS, PS, U+202F,
// U+205F, U+3000 and the byte-order mark, independent of the engine's Unicode tables.
const WS = "\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";
const EDGES = new RegExp(`^[${WS}]+|[${WS}]+$`, "g");

export function trimWhiteSpace(text: string): string {
  return text.replace(EDGES, "");
}

export function isBlank(text: string | null | undefined): boolean {
  return text == null || trimWhiteSpace(text).length === 0;
}
