// What the loaded marks offer to filter by.
import { endpointKey } from "../records/keys";
import type { DotRecord, EndpointInfo } from "../records/marks";

/** Every action name once, sorted by UTF-16 code units. */
export function availableActionsOf(dots: readonly DotRecord[]): string[] {
  return [...new Set(dots.map((d) => d.action))].sort();
}

let collator: Intl.Collator | undefined;

/** The user's collation, made once: making one looks up the locale's rules, which costs more than the sort. */
function userCollator(): Intl.Collator {
  return (collator ??= new Intl.Collator());
}

/** One entry per device key, named after its first dot; sorted by kind, then key, in the user's collation. */
export function availableEndpointsOf(dots: readonly DotRecord[]): EndpointInfo[] {
  const byKey = new Map<string, EndpointInfo>();
  for (const dot of dots) {
    const key = endpointKey(dot);
    if (byKey.has(key)) continue;
    const info: EndpointInfo = { endpointId: key, deviceType: dot.deviceType ?? "unknown" };
    if (dot.deviceName != null) info.deviceName = dot.deviceName;
    byKey.set(key, info);
  }
  const collator = userCollator();
  return [...byKey.values()].sort(
    (a, b) => collator.compare(a.deviceType, b.deviceType) || collator.compare(a.endpointId, b.endpointId),
  );
}
