import { useMemo, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { buildNormalizeTarget, specMismatchReasons } from "../model";
import { sameItems } from "./cameraClips";
import { DropZoneFrame } from "./DropZoneFrame";
import { pickVideoFile } from "./pickers";
import { VideoCard } from "./VideoCard";

const NO_REASONS: readonly string[] = [];

/** The project's videos as cards in order, or the empty zone; tinted while a video is dragged over the window. */
export function VideoList({ highlighted }: { highlighted: boolean }) {
  const stores = useStores();
  const videos = useStore(stores.project, (s) => s.videos);
  const busy = useStore(stores.exportJob, (s) => s.status === "processing");
  // Every later card is compared with the target the first video sets. A
  // card's reasons keep their identity while their texts stay, so an edit of
  // one video leaves the other cards as they are.
  const kept = useRef(new Map<string, readonly string[]>());
  const reasons = useMemo(() => {
    const target = buildNormalizeTarget(videos);
    const next = new Map<string, readonly string[]>();
    const list = videos.map((v, i) => {
      const now = i === 0 ? NO_REASONS : specMismatchReasons(v, target);
      const before = kept.current.get(v.id);
      const shown = before && sameItems(before, now) ? before : now;
      next.set(v.id, shown);
      return shown;
    });
    kept.current = next;
    return list;
  }, [videos]);
  const pick = () => void pickVideoFile(stores);

  if (videos.length === 0) {
    return (
      <DropZoneFrame testId="video-list" highlighted={highlighted} disabled={busy} onClick={pick}>
        <div className="video-empty">
          <span className="video-empty-icon" aria-hidden="true">
            🎬
          </span>
          <span>选择或拖入视频文件</span>
          <span className="small muted">可添加多个视频生成多视角合集</span>
        </div>
      </DropZoneFrame>
    );
  }
  return (
    <DropZoneFrame testId="video-list" highlighted={highlighted} disabled={busy}>
      <ul className="video-cards">
        {videos.map((v, i) => (
          <VideoCard
            key={v.id}
            video={v}
            position={i}
            count={videos.length}
            isBaseline={i === 0 && videos.length >= 2}
            reasons={reasons[i]}
          />
        ))}
      </ul>
      <button type="button" className="dashed-button" disabled={busy} onClick={pick}>
        + 添加视频
      </button>
    </DropZoneFrame>
  );
}
