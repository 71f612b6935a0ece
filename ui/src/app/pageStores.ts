// The running page's one set of stores and its account, mounted at its root.
import { createAccount, type Account } from "../account/account";
import { createPageStores, type PageStores } from "../kit/stores";
import { saveCameraOffsetMemory } from "../media/venue/offsetMemory";

// A calibrated offset of an imported camera is kept for its next import at the same venue.
export const pageStores: PageStores = createPageStores({ rememberCameraOffset: saveCameraOffsetMemory });

export const pageAccount: Account = createAccount();
