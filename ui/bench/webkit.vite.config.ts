// Bundles the re-plan benchmark into one classic script that WebDriver can
// inject into the app's page (see bench/replan/run.mjs).
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  logLevel: "warn",
  build: {
    outDir: process.env.KESTROVA_BENCH_OUT ?? "dist-bench",
    emptyOutDir: true,
    target: "es2022",
    minify: true,
    lib: {
      entry: fileURLToPath(new URL("replanPage.ts", import.meta.url)),
      name: "KestrovaReplanBench",
      formats: ["iife"],
      fileName: () => "replan.js",
    },
  },
});
