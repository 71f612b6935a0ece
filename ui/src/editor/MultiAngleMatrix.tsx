import { memo, useCallback, useMemo, useState } from "react";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";
import { useStores } from "../kit/stores";
import { formatClock } from "../model";
import { cellOf, createMatrixMemo, isLoopingRow, matrixRowList, rowCameraIndex, type MatrixRow, type MatrixRowList } from "./matrixRows";
import { ScoreBadge } from "./ScoreBadge";
import { useRowWindow } from "./useRowWindow";
import { actionTagStyle, scoreByDot, type Score } from "./vocabulary";

const EMPTY_SCORES = new Map<never, Score>();
const NO_ROWS: MatrixRowList = { length: 0, at: () => { throw new RangeError("the matrix has no rows"); } };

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
  // What the rows take of the videos, each list kept while its values stay:
  // an edit of one camera's filters re-renders only the rows it changes.
  const cameraIds = useStore(project, useShallow((s) => s.videos.map((v) => v.id)));
  const speeds = useStore(project, useShallow((s) => s.videos.map((v) => v.playbackSpeed)));

  const [memo] = useState(createMatrixMemo);
  const rows = useMemo(
    () => (marks && plan ? matrixRowList(videos, marks, plan, mode, memo) : NO_ROWS),
    [videos, marks, plan, mode, memo],
  );
  const scores = useMemo(() => (marks ? scoreByDot(marks) : EMPTY_SCORES), [marks]);
  const choosing = mode === "multi_angle_merged";
  // Only the rows in view are rendered: thousands of marks over several cameras stay quick to change.
  const view = useRowWindow(rows.length, "matrix-scroll");

  const onLoop = useCallback(
    (row: MatrixRow, camera: number) => {
      const clip = row.clips[camera];
      const videoId = cameraIds[camera];
      if (!clip || !videoId) return;
      const e = editor.getState();
      e.setLoopRange({ videoId, startMs: clip.startMs, endMs: clip.endMs });
      // Setting the range plays it at once; pressing the same row again only clears it.
      if (editor.getState().loopRange) {
        e.requestSeek(videoId, clip.startMs);
        e.setPlaying(true);
      }
    },
    [editor, cameraIds],
  );
  const onChoose = useCallback(
    (row: MatrixRow, camera: number) => {
      const clip = row.clips[camera];
      const videoId = cameraIds[camera];
      if (!clip || !videoId) return;
      const e = editor.getState();
      e.setAngleOverride(row.overrideKey, videoId);
      e.requestSeek(videoId, clip.startMs);
    },
    [editor, cameraIds],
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
          {Array.from({ length: view.last - view.first }, (_, k) => {
            const i = view.first + k;
            const row = rows.at(i);
            const camera = rowCameraIndex(row, cameraIds, overrides, activeId);
            const cameraId = cameraIds[camera];
            return (
              <MatrixRowView
                key={row.index}
                number={i + 1}
                row={row}
                cameraIds={cameraIds}
                speeds={speeds}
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
  /** Per video, in list order. */
  cameraIds: readonly string[];
  speeds: readonly number[];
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
  const { number, row, cameraIds, speeds, camera, chosenByUser, looping, choosing, score, onLoop, onChoose } = props;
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
      {cameraIds.map((id, j) => {
        const cell = cellOf(row.excluded[j], row.clips[j], speeds[j]);
        if (cell.kind === "excluded") {
          return (
            <td key={id} className="matrix-cell" data-dimmed="true" title="该机位未选中此动作/设备">
              --
            </td>
          );
        }
        if (cell.kind === "missing") {
          return (
            <td key={id} className="matrix-cell" data-dimmed="true" title="该机位时长不足，此打点未参与剪辑">
              ——
            </td>
          );
        }
        if (!choosing) {
          const merged = cell.clip.sourceDotIds.length > 1;
          return (
            <td key={id} className="matrix-cell mono" title={merged ? `合并 dot ${cell.clip.sourceDotIds.join(",")}` : undefined}>
              {cell.text}
            </td>
          );
        }
        const chosen = j === camera ? (chosenByUser ? "user" : "default") : "none";
        return (
          <td key={id} className="matrix-cell">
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
