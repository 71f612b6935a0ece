import { memo, useMemo } from "react";
import { useStore } from "zustand";
import { useStores } from "../kit/stores";
import { formatClock, type ClipSegment } from "../model";
import { clipLengthTexts } from "./planTexts";
import { ScoreBadge } from "./ScoreBadge";
import { useRowWindow } from "./useRowWindow";
import { actionTagStyle, scoreByDot, type Score } from "./vocabulary";

/** The planned clips of the one video, in plan order; rows are read-only. */
export function ClipTable() {
  const { project } = useStores();
  const segments = useStore(project, (s) => s.segments);
  const marks = useStore(project, (s) => s.markerData);
  const speed = useStore(project, (s) => s.videos[0]?.playbackSpeed ?? 1);
  const scores = useMemo(() => (marks ? scoreByDot(marks) : new Map<never, Score>()), [marks]);
  // Only the rows in view are rendered: a plan of thousands of clips stays quick to show and to change.
  const rows = useRowWindow(segments.length, "clip-table-scroll");
  return (
    <div className="clip-table-scroll" ref={rows.ref} onScroll={rows.onScroll}>
      <table className="clip-table">
        <colgroup>
          <col className="col-number" />
          <col />
          <col className="col-time" />
          <col className="col-time" />
          <col className="col-length" />
        </colgroup>
        <thead>
          <tr>
            <th>#</th>
            <th>动作</th>
            <th>打点时间</th>
            <th>片段范围</th>
            <th className="numeric">时长</th>
          </tr>
        </thead>
        <tbody>
          {rows.padTop > 0 && <tr aria-hidden="true" style={{ height: rows.padTop }} />}
          {segments.slice(rows.first, rows.last).map((clip, k) => {
            const i = rows.first + k;
            return <ClipRow key={i} number={i + 1} clip={clip} speed={speed} score={lastScore(clip, scores)} />;
          })}
          {rows.padBottom > 0 && <tr aria-hidden="true" style={{ height: rows.padBottom }} />}
        </tbody>
      </table>
    </div>
  );
}

function lastScore(clip: ClipSegment, scores: ReadonlyMap<unknown, Score>): Score | undefined {
  for (let i = clip.sourceDotIds.length - 1; i >= 0; i--) {
    const score = scores.get(clip.sourceDotIds[i]);
    if (score) return score;
  }
  return undefined;
}

const ClipRow = memo(function ClipRow({ number, clip, speed, score }: { number: number; clip: ClipSegment; speed: number; score?: Score }) {
  const [length, exported] = clipLengthTexts(clip, speed);
  return (
    <tr>
      <td className="muted">{number}</td>
      <td>
        <span className="action-cell">
          <span className="action-tag" style={actionTagStyle(clip.actionType)}>
            {clip.actionType}
          </span>
          {clip.actionCount > 1 && <span className="muted">{`×${clip.actionCount}`}</span>}
          {score && <ScoreBadge score={score} />}
        </span>
      </td>
      <td className="mono">{formatClock(clip.dotTimeMs)}</td>
      <td className="mono">{`${formatClock(clip.startMs)}-${formatClock(clip.endMs)}`}</td>
      <td className="numeric">
        {length}
        {exported && <span className="exported-length">{exported}</span>}
      </td>
    </tr>
  );
});
