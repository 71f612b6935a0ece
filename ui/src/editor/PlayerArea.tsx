import { useStore } from "zustand";
import { useStores } from "../app/stores";
import type { PreviewMode } from "../model";

/** The grid needs two cameras; with fewer the single player shows whatever the chosen mode. */
export function playerModeOf(previewMode: PreviewMode, videoCount: number): PreviewMode {
  return previewMode === "grid" && videoCount >= 2 ? "grid" : "single";
}

/** The middle column: the single player or the camera grid, filling the height. */
export function PlayerArea() {
  const { project, editor } = useStores();
  const videoCount = useStore(project, (s) => s.videos.length);
  const previewMode = useStore(editor, (s) => s.previewMode);
  const activeId = useStore(editor, (s) => s.activeVideoId);
  const active = useStore(project, (s) => s.videos.find((v) => v.id === activeId) ?? null);
  const mode = playerModeOf(previewMode, videoCount);
  return (
    <div className="player-empty" data-mode={mode} data-testid="player-area">
      {active ? (
        <span className="one-line player-name" title={active.fileName}>
          {active.fileName}
        </span>
      ) : (
        "选择一个视频开始预览"
      )}
    </div>
  );
}
