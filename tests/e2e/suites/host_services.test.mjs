import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp } from "../harness.mjs";
import { processesMarked, processMarker } from "../app_processes.mjs";

const marker = processMarker("host-services");
let app;
before(async () => {
  app = await launchApp({ env: { [marker.name]: marker.value } });
});

/** The memory maps of this app's web processes. */
function webProcessMaps() {
  return (processesMarked(marker).web ?? []).map((pid) => readFileSync(`/proc/${pid}/maps`, "utf8"));
}
after(async () => {
  await app?.quit();
});

test("the HTTPS client answers beside the commands and refuses hosts off its list", async () => {
  assert.deepEqual(await app.invoke("https_fetch", { url: "http://api.kestrova.example/api/v1", method: "GET", headers: [] }), {
    ok: false,
    error: "url not allowed: http://api.kestrova.example/api/v1",
  });
  assert.deepEqual(await app.invoke("https_fetch", { url: "https://127.0.0.1/", method: "GET", headers: [] }), {
    ok: false,
    error: "url not allowed: https://127.0.0.1/",
  });
  assert.deepEqual(await app.invoke("https_fetchx", {}), { ok: false, error: "command https_fetchx not found" });
});

test("the memory release answers beside the commands, and the web process holds the extension that acts on it", async () => {
  assert.deepEqual(await app.invoke("release_memory"), { ok: true, value: null });
  // Twice in a row, as an emptied project may ask again later.
  assert.deepEqual(await app.invoke("release_memory", {}), { ok: true, value: null });
  const maps = webProcessMaps();
  assert.equal(maps.length, 1);
  assert.match(maps[0], /\/web-extensions\/kestrova-web-extension\.so$/m);
  // The page still answers after the web process has been asked.
  assert.deepEqual(await app.invoke("path_exists", { path: "/" }), { ok: true, value: true });
});

test("a plain mark file comes back as its text", async () => {
  const dir = mkdtempSync(join(tmpdir(), "kestrova-e2e-"));
  try {
    const file = join(dir, "dots.txt");
    writeFileSync(file, '{"dots":[]}');
    assert.deepEqual(await app.invoke("decrypt_kest_file", { filePath: file }), { ok: true, value: '{"dots":[]}' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
