// A stand-in for the remote account and game-session service: HTTPS on
// 127.0.0.1 under the product's API host names, with a CA made at test time
// that only the end-to-end build of the app trusts. Its answers are scripted
// by the test through the returned object.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** A throw-away CA and a server certificate for `hosts`; no key outlives the test. */
function makePki(hosts) {
  const dir = mkdtempSync(join(tmpdir(), "kestrova-fake-api-"));
  const openssl = (...args) => execFileSync("openssl", args, { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  openssl("req", "-x509", ...ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "1", "-subj", "/CN=Kestrova E2E Test CA");
  openssl("req", ...ec, "-keyout", "server.key", "-out", "server.csr", "-subj", `/CN=${hosts[0]}`);
  writeFileSync(
    join(dir, "server.ext"),
    `subjectAltName=${hosts.map((h) => `DNS:${h}`).join(",")}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n`,
  );
  openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "1",
    "-extfile", "server.ext", "-out", "server.pem");
  return {
    dir,
    caFile: join(dir, "ca.pem"),
    key: readFileSync(join(dir, "server.key")),
    cert: readFileSync(join(dir, "server.pem")),
  };
}

const USER = { user_id: 4242, user_no: "K0042", nickname: "测试球员", avatar_url: null };

/**
 * Starts the service. `sessions` are the library's summaries, `details` the
 * detail answers by id. Device codes stay pending until the test approves,
 * denies or expires them; an approved code still answers "pending" twice.
 */
export async function startFakeAccountService({ hosts, basePath, sessions, details }) {
  const pki = makePki(hosts);
  const log = [];
  const codes = new Map();
  let serial = 0;
  let accessTokens = new Set();
  let refreshToken = null;

  const issueTokens = () => {
    serial += 1;
    const access = `access-${serial}`;
    refreshToken = `refresh-${serial}`;
    accessTokens.add(access);
    return { access_token: access, refresh_token: refreshToken, user: USER };
  };

  function route(method, path, query, body, bearer) {
    if (method === "POST" && path === "/installations/bootstrap") return [200, {}];
    if (method === "POST" && path === "/auth/device/start") {
      const code = `device-code-${codes.size + 1}`;
      codes.set(code, { state: "pending", pendingLeft: 2 });
      return [200, { device_code: code, qr_payload: `kestrova-login://v1/?code=${code}`, expires_in: 300, interval: 1 }];
    }
    if (method === "POST" && path === "/auth/device/token") {
      const entry = codes.get(body?.device_code);
      if (!entry || entry.state === "expired") return [410, { message: "二维码已过期" }];
      if (entry.state === "denied") return [403, { message: "用户拒绝了登录" }];
      if (entry.state === "approved" && entry.pendingLeft-- <= 0) {
        entry.state = "expired"; // a device code gives tokens once
        return [200, issueTokens()];
      }
      return [428, { message: "等待手机确认" }];
    }
    if (method === "POST" && path === "/auth/refresh") {
      if (!refreshToken || body?.refresh_token !== refreshToken) return [401, { message: "refresh token 无效" }];
      return [200, issueTokens()];
    }
    if (!accessTokens.has(bearer)) return [401, { message: "登录已过期" }];
    if (method === "GET" && path === "/recordings") {
      const page = Number(query.get("page"));
      const limit = Number(query.get("limit"));
      return [200, { data: sessions.slice((page - 1) * limit, page * limit), total: sessions.length }];
    }
    const detail = method === "GET" && path.startsWith("/recordings/") && details[decodeURIComponent(path.slice(12))];
    return detail ? [200, detail] : [404, { message: "未找到" }];
  }

  const server = createServer({ key: pki.key, cert: pki.cert }, (req, res) => {
    let raw = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (raw += chunk));
    req.on("end", () => {
      const url = new URL(req.url, "https://service.invalid");
      const path = url.pathname.startsWith(basePath) ? url.pathname.slice(basePath.length) : url.pathname;
      let body = null;
      try {
        body = raw ? JSON.parse(raw) : null;
      } catch {
        body = raw;
      }
      const bearer = (req.headers.authorization ?? "").replace(/^Bearer /, "");
      const [status, answer] = route(req.method, path, url.searchParams, body, bearer);
      log.push({ method: req.method, path, query: url.search, status, contentType: req.headers["content-type"] });
      res.writeHead(status, { "content-type": "application/json" });
      res.end(JSON.stringify(answer));
    });
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });

  const code = (c) => {
    const entry = codes.get(c);
    if (!entry) throw new Error(`unknown device code ${c}`);
    return entry;
  };
  return {
    port: server.address().port,
    caFile: pki.caFile,
    log,
    approve: (c) => (code(c).state = "approved"),
    deny: (c) => (code(c).state = "denied"),
    expire: (c) => (code(c).state = "expired"),
    /** Every access token handed out so far stops working; the refresh token still does. */
    expireAccessTokens: () => (accessTokens = new Set()),
    async close() {
      await new Promise((resolve) => server.close(resolve));
      rmSync(pki.dir, { recursive: true, force: true });
    },
  };
}
