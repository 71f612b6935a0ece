import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { useAccount } from "./account";
import { LoginDialog } from "./LoginDialog";

const text = (value: unknown) => (value === null || value === undefined ? "" : String(value));

/** The header's account area: login, the switch between editor and library, and the user menu. */
export function AccountMenu() {
  const { auth, client, recordings } = useAccount();
  const { view } = useStores();
  const status = useStore(auth, (s) => s.status);
  const user = useStore(auth, (s) => s.user);
  const currentView = useStore(view, (s) => s.view);
  const [loginOpen, setLoginOpen] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);

  // A login that succeeds while the dialog is gone (its last poll was in flight) must not
  // leave the flag set, or the dialog would come back at the next logout.
  useEffect(() => {
    if (status === "loggedIn") setLoginOpen(false);
  }, [status]);

  if (status === "restoring") return <span className="account-status muted">登录中…</span>;

  if (status === "loggedOut" || !user) {
    return (
      <>
        <button type="button" className="header-button" onClick={() => setLoginOpen(true)}>
          扫码登录
        </button>
        {loginOpen && <LoginDialog onClose={() => setLoginOpen(false)} />}
      </>
    );
  }

  const nickname = text(user.nickname);
  const userNo = text(user.userNo);
  const logout = async () => {
    setMenuOpen(false);
    await client.logout();
    recordings.getState().reset();
    view.getState().setView("editor");
  };

  return (
    <div className="account-menu">
      <button
        type="button"
        className="header-button"
        onClick={() => view.getState().setView(currentView === "library" ? "editor" : "library")}
      >
        {currentView === "library" ? "返回剪辑台" : "云端球局"}
      </button>
      <div className="account-user">
        <button
          type="button"
          className="header-button account-name one-line"
          title={`${nickname}（${userNo}）`}
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((open) => !open)}
        >
          {nickname}
        </button>
        {menuOpen && (
          <div className="account-popover">
            <div className="account-popover-name one-line">{nickname}</div>
            <div className="small muted one-line">{userNo}</div>
            <button type="button" className="secondary-button" onClick={() => void logout()}>
              退出登录
            </button>
            <p className="small muted account-hint">远程撤销本设备：手机 Kestrova → 账号与安全 → 登录设备</p>
          </div>
        )}
      </div>
    </div>
  );
}
