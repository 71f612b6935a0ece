/** Where the cloud library shows; empty until that screen exists. */
export function LibrarySlot() {
  return <section className="library" aria-label="云端球局" />;
}
