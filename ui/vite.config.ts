import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The remote service's REST base address is a build setting of the CMake
// build (KESTROVA_API_BASE_URL), which ui/CMakeLists.txt passes in. Only the
// page's tests run without it.
const apiBaseUrl = process.env.KESTROVA_API_BASE_URL;

// The page is embedded into the executable and served from the app's own
// scheme, so the bundle must not rely on inline scripts (the CSP forbids them).
export default defineConfig(({ command }) => {
  if (command === "build" && !apiBaseUrl) {
    throw new Error("KESTROVA_API_BASE_URL is not set; build the page through CMake");
  }
  return {
    plugins: [react()],
    define: { __KESTROVA_API_BASE_URL__: JSON.stringify(apiBaseUrl ?? "https://api.test.example/api/v1") },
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
      // A bound on a hang, not a speed goal: the comparisons over generated
      // projects take seconds when the whole test run loads the machine.
      testTimeout: 30_000,
      // The page's stylesheet is read as text by the tests that check what its cascade gives.
      css: { include: [/styles\.css/] },
    },
  };
});
