import { memo, useCallback, useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../app/stores";
import { formatClock, type VideoSource } from "../model";
import { isLoopingRow, matrixCell, matrixRows, rowCameraIndex, type MatrixRow } from "./matrixRows";
import { ScoreBadge } from "./ScoreBadge";
import { useRowWindow } from "./useRowWindow";
import { actionTagStyle, scoreByDot, type Score } from "./vocabulary";

const EMPTY_SCORES = new Map<never, Score>();

/** Marks by cameras: loop a moment in the player, and in the compilation mode choose its camera. */
export function MultiAngleMatrix() {
  const { project, editor } = useStores();
  const videos = useStore(project, (s) => s.videos);
  const marks = useStore(project, (s) => s.markerData);
  const plan = useStore(project, (s) => s.multiAnglePlan);
  const mode = useStore(project, (s) => s.outputMode);
  const overrides = useStore(editor, (s) => s.angleOverrides);
  const activeId = useStore(editor, (s) => s.activeVideoId);
  const loop = useStore(editor, (s) => s.loopRange);

  const rows = useMemo(() => (marks && plan ? matrixRows(videos, marks, plan, mode) : []), [videos, marks, plan, mode]);
  const scores = useMemo(() => (marks ? scoreByDot(marks) : EMPTY_SCORES), [marks]);
  const choosing = mode === "multi_angle_merged";
  // Only the rows in view are rendered: thousands of marks over several cameras stay quick to change.
  const view = useRowWindow(rows.length);

  const onLoop = useCallback(
    (row: MatrixRow, camera: number) => {
      const clip = row.clips[camera];
      const videoId = videos[camera]?.id;
      if (!clip || !videoId) return;
      const e = editor.getState();
      e.setLoopRange({ videoId, startMs: clip.startMs, endMs: clip.endMs });
      // Setting the range plays it at once; pressing the same row again only clears it.
      if (editor.getState().loopRange) {
        e.requestSeek(videoId, clip.startMs);
        e.setPlaying(true);
      }
    },
    [editor, videos],
  );
  const onChoose = useCallback(
    (row: MatrixRow, camera: number) => {
      const clip = row.clips[camera];
      const videoId = videos[camera]?.id;
      if (!clip || !videoId) return;
      const e = editor.getState();
      e.setAngleOverride(row.overrideKey, videoId);
      e.requestSeek(videoId, clip.startMs);
    },
    [editor, videos],
  );

  return (
    <div className="matrix-scroll" ref={view.ref} onScroll={view.onScroll}>
      <table className="matrix">
        <thead>
          <tr>
            <th className="col-number">#</th>
            <th className="col-action">动作</th>
            <th className="col-time">打点时间</th>
            {videos.map((v, i) => (
              <th key={v.id} className="col-camera" title={v.fileName}>
                {String.fromCharCode(65 + i)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {view.padTop > 0 && <tr aria-hidden="true" style={{ height: view.padTop }} />}
          {rows.slice(view.first, view.last).map((row, k) => {
            const i = view.first + k;
            const camera = rowCameraIndex(row, videos, overrides, activeId);
            const cameraId = videos[camera]?.id;
            return (
              <MatrixRowView
                key={row.index}
                number={i + 1}
                row={row}
                videos={videos}
                camera={camera}
                chosenByUser={cameraId !== undefined && overrides.get(row.overrideKey) === cameraId}
                looping={isLoopingRow(loop, cameraId, row.clips[camera])}
                choosing={choosing}
                score={scores.get(row.dot.id)}
                onLoop={onLoop}
                onChoose={onChoose}
              />
            );
          })}
          {view.padBottom > 0 && <tr aria-hidden="true" style={{ height: view.padBottom }} />}
        </tbody>
      </table>
    </div>
  );
}

interface MatrixRowProps {
  number: number;
  row: MatrixRow;
  videos: readonly VideoSource[];
  camera: number;
  chosenByUser: boolean;
  looping: boolean;
  choosing: boolean;
  score?: Score;
  onLoop(row: MatrixRow, camera: number): void;
  onChoose(row: MatrixRow, camera: number): void;
}

// Rows take only values that a camera choice or a loop changes for that row, so a click re-renders one row.
const MatrixRowView = memo(function MatrixRowView(props: MatrixRowProps) {
  const { number, row, videos, camera, chosenByUser, looping, choosing, score, onLoop, onChoose } = props;
  const dot = row.dot;
  return (
    <tr>
      <td>
        <button
          type="button"
          className="loop-button"
          data-looping={looping}
          title={looping ? "循环播放中（再点停止）——宫格里按 1-4 或点「用此机位」定角" : "循环播放该事件区间，边看边选机位"}
          disabled={!row.clips[camera]}
          onClick={() => onLoop(row, camera)}
        >
          {looping ? "⟳" : number}
        </button>
      </td>
      <td>
        <span className="action-cell">
          <span className="action-tag" style={actionTagStyle(dot.action)}>
            {dot.action}
          </span>
          {score && <ScoreBadge score={score} />}
        </span>
      </td>
      <td className="mono">{formatClock(dot.recordingTimeMs)}</td>
      {videos.map((video, j) => {
        const cell = matrixCell(video, dot, row.clips[j]);
        if (cell.kind === "excluded") {
          return (
            <td key={video.id} className="matrix-cell" data-dimmed="true" title="该机位未选中此动作/设备">
              --
            </td>
          );
        }
        if (cell.kind === "missing") {
          return (
            <td key={video.id} className="matrix-cell" data-dimmed="true" title="该机位时长不足，此打点未参与剪辑">
              ——
            </td>
          );
        }
        if (!choosing) {
          const merged = cell.clip.sourceDotIds.length > 1;
          return (
            <td key={video.id} className="matrix-cell mono" title={merged ? `合并 dot ${cell.clip.sourceDotIds.join(",")}` : undefined}>
              {cell.text}
            </td>
          );
        }
        const chosen = j === camera ? (chosenByUser ? "user" : "default") : "none";
        return (
          <td key={video.id} className="matrix-cell">
            <button
              type="button"
              className="cell-button mono"
              data-chosen={chosen}
              title={chosen === "user" ? "已手动选用该机位（再点取消）" : chosen === "default" ? "默认轮转选用该机位" : "点击改用该机位供片"}
              onClick={() => onChoose(row, j)}
            >
              {cell.text}
            </button>
          </td>
        );
      })}
    </tr>
  );
});
