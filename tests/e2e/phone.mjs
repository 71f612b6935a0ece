// The phone's side of the transfer, played by a test on 127.0.0.1: the
// pairing read from the dialog's QR image, and the requests of the link
// protocol over HTTP/1.1 and h2c.
import assert from "node:assert/strict";
import http2 from "node:http2";
import { networkInterfaces } from "node:os";
import jsQR from "jsqr";
import { PNG } from "pngjs";

/** The text of the page's QR image: the PNG drawn over the dialog's dark ground, then decoded. */
export function decodeQr(dataUrl) {
  const png = PNG.sync.read(Buffer.from(dataUrl.slice(dataUrl.indexOf(",") + 1), "base64"));
  const rgba = new Uint8ClampedArray(png.data);
  const ground = [0x11, 0x18, 0x27];
  for (let i = 0; i < rgba.length; i += 4) {
    const a = rgba[i + 3] / 255;
    for (let c = 0; c < 3; c++) rgba[i + c] = Math.round(rgba[i + c] * a + ground[c] * (1 - a));
    rgba[i + 3] = 255;
  }
  const code = jsQR(rgba, png.width, png.height, { inversionAttempts: "attemptBoth" });
  assert.ok(code, "the QR image did not decode");
  return code.data;
}

/** The receiver's port and token as the phone learns them from the scanned QR text. */
export function pairingOf(qrText) {
  assert.match(qrText, /^kestrova-link:\/\/v1\//);
  const pairing = JSON.parse(Buffer.from(qrText.slice("kestrova-link://v1/".length), "base64url").toString("utf8"));
  assert.equal(pairing.protocol, "kestrova-link/v1");
  return pairing;
}

/** Without one the dialog shows no QR code, only a hint. */
export const hasLanAddress = () =>
  Object.values(networkInterfaces()).flat().some((a) => a.family === "IPv4" && !a.internal && !a.address.startsWith("169.254."));

/** The phone's requests over HTTP/1.1. */
export async function http1(port, method, path, { token, json, body } = {}) {
  const headers = {};
  if (token) headers["x-kest-token"] = token;
  if (json !== undefined) headers["content-type"] = "application/json";
  const res = await fetch(`http://127.0.0.1:${port}${path}`, { method, headers, body: json !== undefined ? JSON.stringify(json) : body });
  const text = await res.text();
  assert.equal(res.status, 200, `${method} ${path}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

/** One upload over HTTP/2 with prior knowledge (h2c); an upload that stalls fails after `limitMs`. */
export function h2cPut(port, path, token, body, { limitMs = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    const session = http2.connect(`http://127.0.0.1:${port}`);
    const fail = (error) => {
      clearTimeout(timer);
      session.destroy();
      reject(error);
    };
    const timer = setTimeout(() => {
      const state = req.state ?? {};
      fail(new Error(`h2c PUT ${path}: no answer within ${limitMs} ms (status ${status}, ${text.length} answer bytes, ` +
        `${body.length - req.bufferSize} of ${body.length} bytes handed to the session, ` +
        `stream window left ${state.localWindowSize}, remote ${state.remoteWindowSize})`));
    }, limitMs);
    session.on("error", fail);
    const req = session.request({ ":method": "PUT", ":path": path, "x-kest-token": token });
    let status = 0;
    let text = "";
    req.on("response", (h) => (status = h[":status"]));
    req.setEncoding("utf8");
    req.on("data", (d) => (text += d));
    req.on("end", () => {
      clearTimeout(timer);
      session.close();
      resolve({ status, text });
    });
    req.on("error", fail);
    req.end(body);
  });
}
