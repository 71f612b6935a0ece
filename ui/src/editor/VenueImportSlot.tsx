import { VenueImportDialog } from "./VenueImportDialog";

/** Where the camera-folder import dialog shows while open; it closes itself through onClose. */
export function VenueImportSlot({ open, onClose }: { open: boolean; onClose(): void }) {
  // Unmounting discards the dialog's state, so each opening starts at its first step.
  return open ? <VenueImportDialog onClose={onClose} /> : null;
}
