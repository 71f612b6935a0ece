import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { AccountContext } from "./account/account";
import { installAutomationHooks } from "./app/automationHooks";
import { pageAccount, pageStores } from "./app/pageStores";
import { StoresContext } from "./kit/stores";
import "./styles.css";

installAutomationHooks(pageStores);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <StoresContext.Provider value={pageStores}>
      <AccountContext.Provider value={pageAccount}>
        <App />
      </AccountContext.Provider>
    </StoresContext.Provider>
  </StrictMode>,
);
