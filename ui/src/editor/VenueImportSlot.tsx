/** Where the camera-folder import dialog shows while open; it closes itself through onClose. */
export function VenueImportSlot(_props: { open: boolean; onClose(): void }) {
  // The import dialog itself comes with the camera-folder import.
  return null;
}
