import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { dragDropListeners, installDragDropBridge } from "./bridge/dragDrop";
import { addVideoFile } from "./media/addVideoFile";
import { loadMarkerIntoProject } from "./model";
import { ErrorBanner } from "./app/ErrorBanner";
import { FfmpegStatus } from "./app/FfmpegStatus";
import { createDropHandler, type DragTarget } from "./kit/fileDrops";
import { startApplication } from "./app/startup";
import { watchForEmptyProject } from "./app/memoryRelease";
import { useStores } from "./kit/stores";
import { useAccount } from "./account/account";
import { AccountMenu } from "./account/AccountMenu";
import { LibraryScreen } from "./account/LibraryScreen";
import { EditorScreen } from "./editor/EditorScreen";

export function App() {
  const stores = useStores();
  const account = useAccount();
  const view = useStore(stores.view, (s) => s.view);
  const [dragTarget, setDragTarget] = useState<DragTarget>(null);

  // Once per mounted root, also under the development double mount: the check is never repeated.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    startApplication(stores, account);
  }, [stores, account]);

  useEffect(() => watchForEmptyProject(stores), [stores]);

  useEffect(() => {
    installDragDropBridge();
    const handler = createDropHandler({
      setDragTarget,
      isExporting: () => stores.exportJob.getState().status === "processing",
      addVideo: (path) => void addVideoFile(path, {}, stores),
      loadMarker: (path) => void loadMarkerIntoProject(path, stores),
    });
    dragDropListeners.add(handler);
    return () => {
      dragDropListeners.delete(handler);
    };
  }, [stores]);

  return (
    <div className="app">
      <header className="app-header">
        <div className="app-title">
          <h1>Kestrova Studio</h1>
          <span className="app-subtitle">视频打点剪辑</span>
        </div>
        <div className="app-header-tools">
          <FfmpegStatus />
          <div className="account-slot">
            <AccountMenu />
          </div>
        </div>
      </header>
      <ErrorBanner />
      <main className="app-main">{view === "library" ? <LibraryScreen /> : <EditorScreen dragTarget={dragTarget} />}</main>
    </div>
  );
}
