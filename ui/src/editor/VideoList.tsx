import { useStore } from "zustand";
import { useStores } from "../app/stores";

/** The project's videos in order, or the empty zone; tinted while a video is dragged over the window. */
export function VideoList({ highlighted }: { highlighted: boolean }) {
  const { project, editor } = useStores();
  const videos = useStore(project, (s) => s.videos);
  const activeId = useStore(editor, (s) => s.activeVideoId);
  return (
    <div className="drop-frame" data-highlighted={highlighted} data-testid="video-list">
      {videos.length === 0 ? (
        <div className="video-empty">
          <span className="video-empty-icon" aria-hidden="true">
            🎬
          </span>
          <span>选择或拖入视频文件</span>
          <span className="small muted">可添加多个视频生成多视角合集</span>
        </div>
      ) : (
        <ul className="video-rows">
          {videos.map((v, i) => (
            <li key={v.id} className="video-row" data-active={v.id === activeId}>
              <span className="video-row-letter">{String.fromCharCode(65 + i)}</span>
              <span className="one-line" title={v.fileName}>
                {v.fileName}
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
