import { PhoneTransferButton } from "../account/PhoneTransferButton";

/** Where the cloud library shows; until that screen exists, only its way into the phone transfer. */
export function LibrarySlot() {
  return (
    <section className="library" aria-label="云端球局">
      <PhoneTransferButton />
    </section>
  );
}
