import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { build, createServer, preview } from "vite";

const webRoot = fileURLToPath(new URL("../../..", import.meta.url));
const configFile = join(webRoot, "vite.config.ts");

export interface RunningServer {
  url: string;
  close(): Promise<void>;
}

function loopbackUrl(urls: { local: string[] } | null | undefined): string {
  const url = urls?.local[0];
  if (!url) throw new Error("the server has no loopback address");
  return url.replace(/\/$/, "");
}

/** Builds the page as `npm run build` does, into a folder of its own, and serves it. */
export async function serveBuiltPage(): Promise<RunningServer> {
  const outDir = await mkdtemp(join(tmpdir(), "pomizell-page-"));
  await build({
    configFile,
    root: webRoot,
    logLevel: "error",
    build: { outDir, emptyOutDir: true },
  });
  const server = await preview({
    configFile,
    root: webRoot,
    logLevel: "error",
    build: { outDir },
    preview: { host: "127.0.0.1", port: 0, strictPort: false, open: false },
  });
  return {
    url: loopbackUrl(server.resolvedUrls),
    async close() {
      await server.close();
      await rm(outDir, { recursive: true, force: true });
    },
  };
}

/** Serves the sources, so that a page can import single modules by their path. */
export async function serveSources(): Promise<RunningServer> {
  const server = await createServer({
    configFile,
    root: webRoot,
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, open: false },
  });
  await server.listen();
  return { url: loopbackUrl(server.resolvedUrls), close: () => server.close() };
}
