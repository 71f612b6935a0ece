import { useStore } from "zustand";
import { useStores } from "../kit/stores";

/** The page's one error: its message only (the code is for the program), until closed or replaced. */
export function ErrorBanner() {
  const { exportJob } = useStores();
  const error = useStore(exportJob, (s) => s.error);
  const clearError = useStore(exportJob, (s) => s.clearError);
  if (!error) return null;
  return (
    <div className="error-banner" role="alert">
      <span className="error-banner-sign" aria-hidden="true">
        ⚠
      </span>
      <span className="error-banner-message">{error.message}</span>
      <button type="button" className="error-banner-close" aria-label="关闭" title="关闭" onClick={clearError}>
        ×
      </button>
    </div>
  );
}
