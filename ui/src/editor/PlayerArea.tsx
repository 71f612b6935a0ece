import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import type { PreviewMode } from "../model";
import { GridPlayer } from "./GridPlayer";
import { SinglePlayer } from "./SinglePlayer";
import { TransportBar } from "./TransportBar";

/** The grid needs two cameras; with fewer the single player shows whatever the chosen mode. */
export function playerModeOf(previewMode: PreviewMode, videoCount: number): PreviewMode {
  return previewMode === "grid" && videoCount >= 2 ? "grid" : "single";
}

/** The middle column: the single player or the camera grid, filling the height, over the transport bar. */
export function PlayerArea() {
  const { project, editor } = useStores();
  const videoCount = useStore(project, (s) => s.videos.length);
  const previewMode = useStore(editor, (s) => s.previewMode);
  const mode = playerModeOf(previewMode, videoCount);
  return (
    <>
      <div className="player-area" data-mode={mode} data-testid="player-area">
        {mode === "grid" ? <GridPlayer /> : <SinglePlayer />}
      </div>
      <TransportBar />
    </>
  );
}
