// The optional device fields of a mark, under the same keys in every format.
import type { DotRecord } from "../records/marks";
import { readText, type JsonObject } from "./jsonReading";

/** Copies "device_type", "endpoint_id" and "device_name" onto the dot when present and non-empty. */
export function copyDeviceFields(from: JsonObject, dot: DotRecord): void {
  const deviceType = readText(from, "device_type");
  const endpointId = readText(from, "endpoint_id");
  const deviceName = readText(from, "device_name");
  if (deviceType !== undefined) dot.deviceType = deviceType;
  if (endpointId !== undefined) dot.endpointId = endpointId;
  if (deviceName !== undefined) dot.deviceName = deviceName;
}
