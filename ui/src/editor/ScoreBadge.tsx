import type { Score } from "./vocabulary";

/** The score after a goal; the scoring side's figure stands out. */
export function ScoreBadge({ score }: { score: Score }) {
  return (
    <span className="score-badge" title={`进球后比分（${score.side === "home" ? "我方" : "对方"}得分）`}>
      <span data-scored={score.side === "home"}>{score.home}</span>
      {" : "}
      <span data-scored={score.side === "away"}>{score.away}</span>
    </span>
  );
}
