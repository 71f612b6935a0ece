import type { ReactNode } from "react";
import { createPortal } from "react-dom";

/**
 * A modal panel over the whole window. It is rendered at the document's root,
 * so the slot that opens it cannot clip or tint it. A click on the darkened
 * ground outside the panel closes it; clicks inside do not.
 */
export function ModalFrame({
  label,
  className,
  onClose,
  children,
}: {
  label: string;
  className: string;
  onClose(): void;
  children: ReactNode;
}) {
  return createPortal(
    <div
      className="modal-backdrop"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className={`modal-panel ${className}`} role="dialog" aria-modal="true" aria-label={label}>
        {children}
      </div>
    </div>,
    document.body,
  );
}
