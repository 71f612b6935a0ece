import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installAutomationHooks } from "./app/automationHooks";
import { pageStores } from "./app/pageStores";
import { StoresContext } from "./kit/stores";
import "./styles.css";

installAutomationHooks();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <StoresContext.Provider value={pageStores}>
      <App />
    </StoresContext.Provider>
  </StrictMode>,
);
