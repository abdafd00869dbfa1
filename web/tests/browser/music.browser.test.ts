// The music player in Chromium against the fake game server and its generated playlist: it loads
// and plays, modes and favourites change the order, the resume position survives a reload, and
// with the playlist failing the built-in list shows and nothing plays by itself.
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { buildSettings } from "../../src/config/buildSettings";
import { seedStorage, startChromium, type BrowserSession } from "./support/browserSession";
import { startGameServer, type GameServer } from "./support/gameServer";
import { serveBuiltPage, type RunningServer } from "./support/servers";

const origin = new URL(buildSettings.serverOrigin).origin;
const artifacts = process.env.POMIZELL_WEB_ARTIFACTS ?? join(tmpdir(), "pomizell-web-artifacts");
const require = createRequire(import.meta.url);
const { playlistRoutes } = require("../../../tests/peers/game-server/media.js") as {
  playlistRoutes(
    dir: string,
    tracks: { id: string; name: string; seconds: number }[],
    options?: { playbackMode?: string },
  ): unknown[];
};

const tracks = [
  { id: "dawn", name: "새벽 산책", seconds: 1.2 },
  { id: "noon", name: "한낮 낮잠", seconds: 4 },
  { id: "dusk", name: "노을 정원", seconds: 4 },
];

let session: BrowserSession;
let built: RunningServer;
let server: GameServer;
let audioDir: string;
let page: Page;

beforeAll(async () => {
  [session, built, server, audioDir] = await Promise.all([
    startChromium(),
    serveBuiltPage(),
    startGameServer(),
    mkdtemp(join(tmpdir(), "pomizell-bgm-")),
  ]);
  await server.serve(session.context, origin);
  await mkdir(artifacts, { recursive: true });
});

afterEach(async () => {
  // Paused while the page still runs, so that its last stored position lands before the next
  // test clears the storage.
  await page.evaluate(() => document.querySelector("audio")?.pause());
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  await page.close();
});

afterAll(async () => {
  await Promise.all([session?.close(), built?.close(), server?.close()]);
  await rm(audioDir, { recursive: true, force: true });
});

beforeEach(async () => {
  await server.reset();
  await server.addRoutes(playlistRoutes(audioDir, tracks));
  page = await session.context.newPage();
  await page.setViewportSize({ width: 430, height: 690 });
  // Each test starts without a stored player state.
  await seedStorage(page, built.url);
});

async function openPlayer(): Promise<void> {
  await page.goto(`${built.url}/`);
  await page.waitForSelector("main.desktop-widget");
  await page.getByRole("button", { name: "BGM 플레이리스트" }).click();
  await page.waitForSelector(".playlist-panel:not(.is-hidden)");
}

const nowPlaying = () => page.locator(".now-playing strong").textContent();
const audioState = () =>
  page.evaluate(() => {
    const audio = document.querySelector<HTMLAudioElement>(".playlist-panel audio");
    return audio
      ? { paused: audio.paused, time: audio.currentTime, src: audio.currentSrc }
      : { paused: true, time: 0, src: "" };
  });
/** Resolves once the player's audio has played past `seconds`, told by its timeupdate events. */
const mediaTimePassed = (seconds: number) =>
  page.evaluate(
    (after) =>
      new Promise<void>((resolve) => {
        const audio = document.querySelector<HTMLAudioElement>(".playlist-panel audio")!;
        const check = () => {
          if (audio.currentTime <= after) return;
          audio.removeEventListener("timeupdate", check);
          resolve();
        };
        audio.addEventListener("timeupdate", check);
        check();
      }),
    seconds,
  );
const button = (name: string) =>
  page.locator(".playlist-panel").getByRole("button", { name, exact: true });

describe("the music player", () => {
  it("loads the server's playlist and plays it", async () => {
    await openPlayer();
    await expect.poll(nowPlaying).toBe("새벽 산책");
    expect(await page.locator(".track-select b").allTextContents()).toEqual(
      tracks.map((track) => track.name),
    );
    // Without a stored mode the built-in list's mode, random, holds; one press makes it sequential.
    await button("재생 모드 랜덤. 눌러서 변경").click();
    await button("재생").click();
    // Chromium's audio output can take a second or more to start its clock on a busy machine:
    // wait for the media's own progress event rather than a poll with a fixed budget.
    await mediaTimePassed(0.1);
    await expect
      .poll(() => page.locator(".player-status").getAttribute("data-state"))
      .toBe("ready");
    expect(await page.locator(".record").getAttribute("class")).toContain("spinning");
    await page.locator(".playlist-panel").screenshot({ path: join(artifacts, "music-player.png") });
    // The short first track ends and sequential play moves on to the second: waited for as the
    // page shows it, however long the audio output takes to play the rest of the track.
    await page.waitForFunction(
      (name) => document.querySelector(".now-playing strong")?.textContent === name,
      "한낮 낮잠",
    );
    await expect.poll(async () => (await audioState()).paused).toBe(false);
  });

  it("orders next by the mode and filters the list by favourites", async () => {
    await openPlayer();
    await expect.poll(nowPlaying).toBe("새벽 산책");
    await button("재생 모드 랜덤. 눌러서 변경").click();
    await button("재생 모드 전체. 눌러서 변경").click();
    // Repeat-one: the next button still moves on.
    await button("다음 곡").click();
    await expect.poll(nowPlaying).toBe("한낮 낮잠");
    await button("다음 곡").click();
    await expect.poll(nowPlaying).toBe("노을 정원");
    // Random: never the same track twice in a row.
    await button("재생 모드 한곡. 눌러서 변경").click();
    for (let i = 0; i < 4; i += 1) {
      const before = await nowPlaying();
      await button("다음 곡").click();
      await expect.poll(nowPlaying).not.toBe(before);
    }
    await button("새벽 산책 즐겨찾기").click();
    await button("노을 정원 즐겨찾기").click();
    await button("★ 즐겨찾기만").click();
    expect(await page.locator(".track-select").allTextContents()).toEqual([
      "01새벽 산책",
      "03노을 정원",
    ]);
    expect(await page.locator(".playlist-tools span").textContent()).toBe("2곡");
  });

  it("resumes the track and its position after a reload", async () => {
    await openPlayer();
    await page.locator(".track-select", { hasText: "노을 정원" }).click();
    await mediaTimePassed(0.2);
    await page.evaluate(() => {
      const audio = document.querySelector<HTMLAudioElement>(".playlist-panel audio")!;
      audio.currentTime = 2.5;
    });
    await button("일시정지").click();
    await page.reload();
    await page.getByRole("button", { name: "BGM 플레이리스트" }).click();
    await expect.poll(nowPlaying).toBe("노을 정원");
    await expect.poll(async () => (await audioState()).time).toBeGreaterThan(2.4);
    expect((await audioState()).paused).toBe(true);
    expect(await page.locator(".progress-bar span").first().textContent()).toBe("0:02");
  });

  it("keeps the built-in list when the playlist fails, and plays nothing by itself", async () => {
    await server.addRoutes([{ path: "/api/pomizell/bgm", status: 500, json: { error: "점검" } }]);
    await openPlayer();
    await expect.poll(nowPlaying).toBe("BGM 01");
    await page.waitForTimeout(1_500);
    const state = await audioState();
    expect(state.paused).toBe(true);
    expect(state.time).toBe(0);
    await page
      .locator(".playlist-panel")
      .screenshot({ path: join(artifacts, "music-fallback.png") });
  });
});
