import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp } from "../harness.mjs";

let app;
before(async () => {
  app = await launchApp();
});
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
