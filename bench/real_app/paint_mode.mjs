// How WebKit paints in the benchmarks of the real app. By default the app runs
// as its users run it: the benchmark sets nothing and passes its own
// environment through, so the app (and WebKit) choose. PAINT=cpu forces the
// end-to-end suites' mode (Skia paints with the CPU, video frames are handed
// over without GL); PAINT=gl forces GL painting by setting both to 0, which
// WebKit reads as "not asked for".
import { environOf } from "../../tests/e2e/app_processes.mjs";

const SETTINGS = ["WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_GST_DISABLE_GL_SINK"];
const FORCED = { cpu: "1", gl: "0" };

/**
 * Applies PAINT to this process's environment, which the app inherits, and
 * returns the line for a benchmark's header.
 */
export function choosePaintMode() {
  const asked = process.env.PAINT ?? "";
  if (asked !== "") {
    if (!(asked in FORCED)) throw new Error(`PAINT=${asked}: cpu or gl, or unset to run the app as users run it`);
    for (const name of SETTINGS) process.env[name] = FORCED[asked];
    return `mode: forced ${asked} (${SETTINGS.map((n) => `${n}=${FORCED[asked]}`).join(" ")})`;
  }
  const inherited = SETTINGS.filter((n) => process.env[n] !== undefined).map((n) => `${n}=${process.env[n]}`);
  return `mode: as users run it${inherited.length ? ` (inherited from this shell: ${inherited.join(" ")})` : ""}`;
}

/**
 * What a running web process got, read from its environment: the app may set
 * these itself for its web processes, so this, not the request, says how the
 * figures were painted.
 */
export function paintSettingsOf(pid) {
  const env = environOf(pid);
  const got = SETTINGS.map((n) => env.find((e) => e.startsWith(`${n}=`))).filter(Boolean);
  return `web process ${pid} runs with ${got.length ? got.join(" ") : `neither ${SETTINGS.join(" nor ")} (WebKit's default: GL)`}`;
}
