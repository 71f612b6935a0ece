import QRCode from "qrcode";
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { ModalFrame } from "../kit/ModalFrame";
import { failureText } from "../model";
import {
  closeButtonText,
  entryFillPercent,
  entryStatusText,
  kindSign,
  NO_ADDRESS_TEXT,
  QR_IMAGE_OPTIONS,
} from "./transferTexts";
import type { TransferStore } from "./transferStore";

type Pairing = { kind: "starting" } | { kind: "failed"; text: string } | { kind: "qr"; image: string };

// Dialogs open now; a start that answers after its dialog closed stops the
// receiver only when no other dialog has opened since and is using it.
let openDialogs = 0;

/** Receives marks and videos from the phone while open; closing stops the receiver. */
export function TransferDialog({ onClose, store }: { onClose(): void; store: TransferStore }) {
  const files = useStore(store, (s) => s.files);
  const sessionComplete = useStore(store, (s) => s.sessionComplete);
  const [pairing, setPairing] = useState<Pairing>({ kind: "starting" });
  const closed = useRef(false);

  const close = () => {
    if (!closed.current) {
      closed.current = true;
      openDialogs--;
      void store.getState().stop();
    }
    onClose();
  };

  useEffect(() => {
    closed.current = false;
    openDialogs++;
    store.getState().reset();
    void (async () => {
      try {
        const info = await store.getState().start();
        if (closed.current) {
          if (openDialogs === 0) void store.getState().stop();
          return;
        }
        if (info.addresses.length === 0) {
          setPairing({ kind: "failed", text: NO_ADDRESS_TEXT });
          return;
        }
        const image = await QRCode.toDataURL(info.qr_payload, QR_IMAGE_OPTIONS);
        if (!closed.current) setPairing({ kind: "qr", image });
      } catch (failure) {
        if (!closed.current) setPairing({ kind: "failed", text: failureText(failure) });
      }
    })();
    return () => {
      // Going away without the close action (the whole view changed) closes too.
      if (!closed.current) {
        closed.current = true;
        openDialogs--;
        void store.getState().stop();
      }
    };
  }, [store]);

  let body;
  if (pairing.kind === "failed") {
    body = <p className="transfer-message" role="status">{pairing.text}</p>;
  } else if (files.length > 0) {
    body = (
      <>
        <ul className="transfer-files" aria-label="接收文件">
          {files.map((entry) => (
            <li key={entry.id} className="transfer-file" data-done={entry.done}>
              <div className="transfer-file-head">
                <span className="one-line" title={entry.name}>
                  {kindSign(entry.kind)}
                  {entry.name}
                </span>
                <span className="transfer-file-status">{entryStatusText(entry)}</span>
              </div>
              <div className="transfer-bar">
                <div className="transfer-bar-fill" style={{ width: `${entryFillPercent(entry)}%` }} />
              </div>
            </li>
          ))}
        </ul>
        {sessionComplete && <p className="transfer-complete">全部接收完成，打点与视频已进入剪辑台</p>}
      </>
    );
  } else {
    body = (
      <>
        {pairing.kind === "qr" ? (
          <img className="transfer-qr" src={pairing.image} alt="接收二维码" width={240} height={240} />
        ) : (
          <p className="transfer-message">正在启动接收…</p>
        )}
        <div className="transfer-steps">
          <p>打开手机 Kestrova → 球局详情 →「发送到电脑」→ 扫此码</p>
          <p>手机与电脑需在同一 Wi-Fi；打点先到、原片后台续传</p>
          <p>若系统弹出防火墙询问，请选择「允许」接收连接</p>
        </div>
      </>
    );
  }

  return (
    <ModalFrame label="从手机接收" className="transfer-dialog" onClose={close}>
      <h2 className="modal-title">从手机接收</h2>
      {body}
      <button type="button" className="secondary-button" onClick={close}>
        {closeButtonText(files.length, sessionComplete)}
      </button>
    </ModalFrame>
  );
}
