import type { ReactNode } from "react";

export interface DropZoneFrameProps {
  children: ReactNode;
  disabled: boolean;
  highlighted: boolean;
  /** Makes the whole frame one clickable target. */
  onClick?(): void;
  testId?: string;
  className?: string;
}

/** The dashed frame the mark-file zone and the video list share. */
export function DropZoneFrame({ children, disabled, highlighted, onClick, testId, className }: DropZoneFrameProps) {
  return (
    <div
      className={className ? `drop-frame ${className}` : "drop-frame"}
      data-highlighted={highlighted}
      data-disabled={disabled}
      data-clickable={onClick !== undefined}
      data-testid={testId}
      aria-disabled={disabled || undefined}
      onClick={onClick && !disabled ? onClick : undefined}
    >
      {children}
    </div>
  );
}
