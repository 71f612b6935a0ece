import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { pageStores } from "./app/stores";
import { addVideoFile } from "./media/addVideoFile";
import "./styles.css";

// Only a page driven by WebDriver gets a handle on its state, so the
// end-to-end tests can set up what has no screen yet (split recordings,
// offsets, thousands of marks) and read back what the players did.
if (navigator.webdriver) {
  (window as unknown as { __KESTROVA_TEST__: unknown }).__KESTROVA_TEST__ = {
    stores: pageStores,
    addVideoFile: (path: string) => addVideoFile(path, {}, pageStores),
  };
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
