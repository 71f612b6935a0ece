import { useMemo, useRef } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { GridTile } from "./GridTile";
import { gridTiles, keptOrder, MAX_TILES } from "./gridSync";
import { useAnglePick } from "./useAnglePick";
import { useGridMedia } from "./useGridMedia";
import { useGridSync } from "./useGridSync";
import { useMasterControls } from "./useMasterControls";

/** Up to four cameras playing the same moment of the match; the active video is the master. */
export function GridPlayer() {
  const { project, editor } = useStores();
  const videos = useStore(project, (s) => s.videos);
  const plan = useStore(project, (s) => s.multiAnglePlan);
  const outputMode = useStore(project, (s) => s.outputMode);
  const activeId = useStore(editor, (s) => s.activeVideoId);

  const tiles = useMemo(() => gridTiles(videos, activeId), [videos, activeId]);
  const tileIds = tiles.map((t) => t.video.id).join("\n");
  // The tiles stay where they are in the page and are only drawn in the cameras' order (see keptOrder).
  const pageOrder = useRef<string[]>([]);
  const shown = useMemo(() => {
    pageOrder.current = keptOrder(pageOrder.current, tileIds.split("\n"));
    return pageOrder.current.flatMap((id) => tiles.filter((t) => t.video.id === id));
  }, [tiles, tileIds]);
  const master = videos.find((v) => v.id === activeId) ?? null;
  const masterId = master?.id ?? null;
  const anglePickEnabled = outputMode === "multi_angle_merged" && plan !== null;

  // In this order: the waiting seek before the play state, both before the frame loop.
  const { elements, registerEl, applyPendingSeek } = useGridMedia(masterId, tileIds);
  useGridSync(masterId, tileIds, elements);
  const { notice, chooseAngle } = useAnglePick(tiles, anglePickEnabled, elements);
  const { clickTile, masterStopped, masterPlayed } = useMasterControls(elements);

  if (tiles.length < 2 || !master) {
    return <div className="player-box player-box-empty">至少两路视频才能多机位同播</div>;
  }

  return (
    <div className="grid-player" data-testid="grid-player">
      <div className="grid-tiles">
        {shown.map((t) => (
          <GridTile
            key={t.video.id}
            video={t.video}
            label={t.label}
            place={tiles.indexOf(t)}
            isMaster={t.video.id === masterId}
            notice={notice?.videoId === t.video.id ? notice.text : null}
            anglePickEnabled={anglePickEnabled}
            registerEl={registerEl}
            onClickTile={clickTile}
            onChooseAngle={chooseAngle}
            onMasterPause={masterStopped}
            onMasterPlay={masterPlayed}
            onMasterLoadedMetadata={applyPendingSeek}
          />
        ))}
      </div>
      {anglePickEnabled && (
        <span className="player-label player-label-bottom-left">{`按 1-${tiles.length} 给当前段定角 · 点格子切主机位`}</span>
      )}
      {videos.length > MAX_TILES && (
        <span className="player-label player-label-bottom-right">{`仅显示前 ${MAX_TILES} 路（共 ${videos.length} 路）`}</span>
      )}
    </div>
  );
}
