import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The page is embedded into the executable and served from the app's own
// scheme, so the bundle must not rely on inline scripts (the CSP forbids them).
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: process.env.KESTROVA_UI_OUT ?? "dist",
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    target: "es2022",
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
