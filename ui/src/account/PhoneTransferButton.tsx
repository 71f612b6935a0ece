import { useState } from "react";
import { useStores } from "../kit/stores";
import { TransferDialog } from "./TransferDialog";
import { transferStoreFor } from "./transferStore";

/** The way into the phone-transfer dialog. */
export function PhoneTransferButton() {
  const stores = useStores();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="secondary-button transfer-open" title="手机扫码，把打点和原片直接传到这台电脑" onClick={() => setOpen(true)}>
        从手机接收
      </button>
      {open && <TransferDialog onClose={() => setOpen(false)} store={transferStoreFor(stores)} />}
    </>
  );
}
