// Bundles a benchmark's page side into one classic script that WebDriver can
// inject into the app's page: the re-plan benchmark (bench/replan/run.mjs) by
// default, the editor benchmark (bench/editor/run.mjs) with
// KESTROVA_BENCH_PAGE=editor.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const pages = {
  replan: { entry: "replanPage.ts", name: "KestrovaReplanBench" },
  editor: { entry: "editorPage.ts", name: "KestrovaEditorBench" },
} as const;
const which = (process.env.KESTROVA_BENCH_PAGE ?? "replan") as keyof typeof pages;
const page = pages[which];
if (!page) throw new Error(`no benchmark page named ${which}`);

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  logLevel: "warn",
  build: {
    outDir: process.env.KESTROVA_BENCH_OUT ?? "dist-bench",
    emptyOutDir: true,
    target: "es2022",
    minify: true,
    lib: {
      entry: fileURLToPath(new URL(page.entry, import.meta.url)),
      name: page.name,
      formats: ["iife"],
      fileName: () => `${which}.js`,
    },
  },
});
