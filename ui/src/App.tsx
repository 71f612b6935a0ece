import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { dragDropListeners, installDragDropBridge } from "./bridge/dragDrop";
import { addVideoFile } from "./media/addVideoFile";
import { loadMarkerIntoProject } from "./model";
import { ErrorBanner } from "./app/ErrorBanner";
import { FfmpegStatus } from "./app/FfmpegStatus";
import { createDropHandler, type DragTarget } from "./app/fileDrops";
import { LibrarySlot } from "./app/LibrarySlot";
import { startApplication } from "./app/startup";
import { useStores } from "./app/stores";
import { EditorScreen } from "./editor/EditorScreen";

export function App() {
  const stores = useStores();
  const view = useStore(stores.view, (s) => s.view);
  const [dragTarget, setDragTarget] = useState<DragTarget>(null);

  // Once per mounted root, also under the development double mount: the check is never repeated.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    startApplication(stores);
  }, [stores]);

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
          {/* The account menu joins here with the device-code login. */}
          <div className="account-slot" />
        </div>
      </header>
      <ErrorBanner />
      <main className="app-main">{view === "library" ? <LibrarySlot /> : <EditorScreen dragTarget={dragTarget} />}</main>
    </div>
  );
}
