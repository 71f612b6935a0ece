/** A thin bar filled to `percent`; its size comes from `className`. */
export function ProgressBar({ percent, className }: { percent: number; className: string }) {
  return (
    <div className={`progress-track ${className}`}>
      <div className="progress-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}
