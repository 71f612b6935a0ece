import { ModalFrame } from "../kit/ModalFrame";
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText } from "../model";
import { useAccount } from "./account";
import { pollDeviceLogin, startDeviceLogin } from "./deviceLogin";
import { qrImageDataUrl } from "./qrImage";

type DialogState =
  | { kind: "loading" }
  | { kind: "showing"; image: string }
  | { kind: "denied" }
  | { kind: "expired" }
  | { kind: "error"; message: string };

/** The QR-code login; each attempt has its own abort signal, so a late answer of an old one changes nothing. */
export function LoginDialog({ onClose }: { onClose(): void }) {
  const { client } = useAccount();
  const [state, setState] = useState<DialogState>({ kind: "loading" });
  const attempt = useRef<AbortController | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  const begin = useCallback(() => {
    attempt.current?.abort();
    const controller = new AbortController();
    attempt.current = controller;
    const { signal } = controller;
    setState({ kind: "loading" });
    void (async () => {
      try {
        const start = await startDeviceLogin(client);
        const image = await qrImageDataUrl(start.qr_payload);
        if (signal.aborted) return;
        setState({ kind: "showing", image });
        const outcome = await pollDeviceLogin(client, start, signal);
        if (signal.aborted) return;
        if (outcome === "approved") closeRef.current();
        else setState({ kind: outcome });
      } catch (failure) {
        if (!signal.aborted) setState({ kind: "error", message: failureText(failure) });
      }
    })();
  }, [client]);

  useEffect(() => {
    begin();
    return () => attempt.current?.abort();
  }, [begin]);

  return (
    <ModalFrame label="扫码登录" className="login-dialog" onClose={onClose}>
      <h2 className="modal-title">扫码登录</h2>
      <LoginBody state={state} onRetry={begin} />
      <button type="button" className="secondary-button" onClick={onClose}>
        取消
      </button>
    </ModalFrame>
  );
}

function LoginBody({ state, onRetry }: { state: DialogState; onRetry(): void }) {
  switch (state.kind) {
    case "loading":
      return <div className="login-qr-area muted">正在生成二维码…</div>;
    case "showing":
      return (
        <>
          <div className="login-qr-frame">
            <img src={state.image} alt="登录二维码" width={240} height={240} />
          </div>
          <p className="login-hint">
            打开手机 Kestrova →「个人中心」→「扫码登录 Studio」
            <br />
            <span className="muted">二维码 5 分钟内有效</span>
          </p>
        </>
      );
    default: {
      const text =
        state.kind === "denied" ? "登录请求被拒绝" : state.kind === "expired" ? "二维码已过期" : `出错了：${state.message}`;
      return (
        <div className="login-qr-area">
          <span className="login-problem">{text}</span>
          <button type="button" className="secondary-button" onClick={onRetry}>
            重新生成二维码
          </button>
        </div>
      );
    }
  }
}
