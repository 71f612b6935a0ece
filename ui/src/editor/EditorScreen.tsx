import { useEffect, useState } from "react";
import type { DragTarget } from "../kit/fileDrops";
import { useStores } from "../kit/stores";
import { CameraFolderButton } from "./CameraFolderButton";
import { ClipPreviewPanel } from "./ClipPreviewPanel";
import { handleEditorKey } from "./editorKeys";
import { ExportColumn } from "./ExportColumn";
import { MarkerDropZone } from "./MarkerDropZone";
import { PlayerArea } from "./PlayerArea";
import { TimelineStrip } from "./TimelineStrip";
import { VenueImportSlot } from "./VenueImportSlot";
import { VideoList } from "./VideoList";

/** The editor: inputs left, player middle, output right, timeline along the bottom. */
export function EditorScreen({ dragTarget }: { dragTarget: DragTarget }) {
  const stores = useStores();
  const [venueDialogOpen, setVenueDialogOpen] = useState(false);

  // Only while the editor shows: the library view must keep its arrow keys and Space.
  useEffect(() => {
    const listener = (e: KeyboardEvent) => handleEditorKey(e, stores);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, [stores]);

  return (
    <div className="editor">
      <div className="editor-columns">
        <aside className="editor-left" aria-label="素材">
          <MarkerDropZone highlighted={dragTarget === "marker"} />
          <VideoList highlighted={dragTarget === "video"} />
          <CameraFolderButton onOpen={() => setVenueDialogOpen(true)} />
          <VenueImportSlot open={venueDialogOpen} onClose={() => setVenueDialogOpen(false)} />
        </aside>
        <section className="editor-middle" aria-label="预览">
          <PlayerArea />
        </section>
        <aside className="editor-right" aria-label="输出">
          <ExportColumn />
        </aside>
      </div>
      <section className="editor-bottom" aria-label="时间轴">
        <TimelineStrip />
        <ClipPreviewPanel />
      </section>
    </div>
  );
}
