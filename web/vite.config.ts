import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const fonts = ["Galmuri9", "Galmuri11", "Galmuri14"];
// The fonts the main widget's first view draws with (the clock). Without a preload the page asks
// for them only once its script has run and laid the view out; with one, the request goes out
// while the page is still being parsed, beside the script's and the stylesheet's.
const firstViewFonts = ["Galmuri14"];

// The fonts keep their plain names at the root of the build, where the stylesheet names them.
function pixelFonts(): Plugin {
  return {
    name: "pomizell-pixel-fonts",
    transformIndexHtml: {
      order: "post",
      handler: () =>
        firstViewFonts.map((font) => ({
          tag: "link",
          attrs: {
            rel: "preload",
            href: `/${font}.ttf`,
            as: "font",
            type: "font/ttf",
            crossorigin: "",
          },
          injectTo: "head",
        })),
    },
    generateBundle() {
      for (const font of fonts) {
        const source = fileURLToPath(
          new URL(`./node_modules/galmuri/dist/${font}.ttf`, import.meta.url),
        );
        this.emitFile({ type: "asset", fileName: `${font}.ttf`, source: readFileSync(source) });
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), pixelFonts()],
  base: "/",
  server: { port: 1420, strictPort: true, fs: { allow: [".."] } },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.{ts,tsx}", "tests/lint/**/*.test.ts"],
  },
});
