import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const fonts = ["Galmuri9", "Galmuri11", "Galmuri14"];

// The fonts keep their plain names at the root of the build, where the stylesheet names them.
function pixelFonts(): Plugin {
  return {
    name: "pomizell-pixel-fonts",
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
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
