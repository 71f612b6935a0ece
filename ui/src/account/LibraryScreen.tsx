import { PhoneTransferButton } from "./PhoneTransferButton";
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { useAccount } from "./account";
import { openCloudSession } from "./openCloudSession";
import type { RecordingSummary } from "./recordingsStore";
import { pageCount, sessionDetailLine, sessionTitle, sportIcon } from "./sessionTexts";

/** The logged-in user's cloud game sessions; a click opens one into the editor. */
export function LibraryScreen() {
  const stores = useStores();
  const { auth, recordings } = useAccount();
  const status = useStore(auth, (s) => s.status);
  const statusSeen = useRef(status);
  const list = useStore(recordings, (s) => s.recordings);
  const page = useStore(recordings, (s) => s.page);
  const total = useStore(recordings, (s) => s.total);
  const loading = useStore(recordings, (s) => s.loading);
  const error = useStore(recordings, (s) => s.error);
  const [openingId, setOpeningId] = useState<RecordingSummary["id"] | null>(null);
  const opening = useRef(false);

  useEffect(() => {
    const state = recordings.getState();
    if (state.recordings.length === 0) void state.fetchPage(1);
    const onFocus = () => void recordings.getState().fetchPage(recordings.getState().page, { silent: true });
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [recordings]);

  // The library stays on screen when a failed renewal logs the user out; the
  // login that follows may be another user's, so it starts a new list.
  useEffect(() => {
    const before = statusSeen.current;
    statusSeen.current = status;
    if (status !== "loggedIn" || before === "loggedIn") return;
    recordings.getState().reset();
    void recordings.getState().fetchPage(1);
  }, [status, recordings]);

  const open = async (summary: RecordingSummary) => {
    if (opening.current) return;
    opening.current = true;
    setOpeningId(summary.id);
    try {
      await openCloudSession(summary, { ...stores, recordings });
    } finally {
      opening.current = false;
      setOpeningId(null);
    }
  };

  const pages = pageCount(total);
  const fetch = (p: number, silent = false) => void recordings.getState().fetchPage(p, { silent });

  return (
    <section className="library" aria-label="云端球局">
      <div className="library-content">
        <header className="library-header">
          <div className="library-heading">
            <h2 className="library-title">云端球局</h2>
            <p className="small muted">选一场球局，打点直接进剪辑台——视频仍用你电脑上的本地文件</p>
          </div>
          <PhoneTransferButton />
          <button type="button" className="secondary-button" title="刷新云端球局列表" disabled={loading} onClick={() => fetch(page, true)}>
            刷新
          </button>
        </header>
        {error !== null && (
          <div className="library-error">
            <span className="library-error-text">{error}</span>
            <button type="button" className="secondary-button" onClick={() => fetch(page)}>
              重试
            </button>
          </div>
        )}
        {loading ? (
          <p className="library-note muted">加载中…</p>
        ) : list.length === 0 && error === null ? (
          <p className="library-note muted">云端还没有球局——在手机上录制/打点并开启云同步后，这里会出现你的球局</p>
        ) : (
          <ul className="session-rows">
            {list.map((summary, index) => (
              <li key={`${index}:${String(summary.id)}`}>
                <button type="button" className="session-row" disabled={openingId !== null} onClick={() => void open(summary)}>
                  <span className="session-icon" aria-hidden="true">
                    {sportIcon(summary.sportType)}
                  </span>
                  <span className="session-text">
                    <span className="session-title one-line">{sessionTitle(summary)}</span>
                    <span className="small muted one-line">{sessionDetailLine(summary)}</span>
                  </span>
                  <span className="session-action small">{openingId === summary.id ? "载入中…" : "选择 →"}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
        {pages > 1 && (
          <nav className="library-pager" aria-label="翻页">
            <button type="button" className="secondary-button" disabled={page <= 1 || loading} onClick={() => fetch(page - 1)}>
              上一页
            </button>
            <span className="small muted">{`${page} / ${pages}`}</span>
            <button type="button" className="secondary-button" disabled={page >= pages || loading} onClick={() => fetch(page + 1)}>
              下一页
            </button>
          </nav>
        )}
      </div>
    </section>
  );
}
