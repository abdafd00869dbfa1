import { mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildSettings } from "../../../src/config/buildSettings";
import { startChromium, type BrowserSession } from "./browserSession";
import { startGameServer, type GameServer } from "./gameServer";
import { serveSources, type RunningServer } from "./servers";

export const serverOrigin = new URL(buildSettings.serverOrigin).origin;
export const artifacts =
  process.env.POMIZELL_WEB_ARTIFACTS ?? join(tmpdir(), "pomizell-web-artifacts");

export interface StageSession {
  session: BrowserSession;
  sources: RunningServer;
  server: GameServer;
  close(): Promise<void>;
}

/**
 * What a stage test draws with: Chromium, the page's sources served as they are, and the fake game
 * server answering for the server's origin; the artifacts folder made for its screenshots.
 */
export async function startStageSession(): Promise<StageSession> {
  const [session, sources, server] = await Promise.all([
    startChromium(),
    serveSources(),
    startGameServer(),
  ]);
  await server.serve(session.context, serverOrigin);
  await mkdir(artifacts, { recursive: true });
  return {
    session,
    sources,
    server,
    close: async () => {
      await Promise.all([session.close(), sources.close(), server.close()]);
    },
  };
}
