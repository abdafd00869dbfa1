// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import { serverOrigin } from "../config/serverOrigin";
import { fallbackBackgroundCatalogue } from "./backgroundCatalogue";
import { SceneBackground } from "./SceneBackground";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

it("draws the scene's image for the light of the server time, hidden from assistive technology", async () => {
  const container = document.createElement("div");
  const root = createRoot(container);
  const sunset = new Date(2026, 3, 5, 18, 10).getTime();
  await act(async () =>
    root.render(
      <SceneBackground
        backgroundId="room"
        catalog={fallbackBackgroundCatalogue}
        serverNow={sunset}
      />,
    ),
  );
  const scene = container.querySelector(".scene-background") as HTMLElement;
  expect(scene.dataset.background).toBe("room");
  expect(scene.getAttribute("aria-hidden")).toBe("true");
  const image = scene.querySelector("img")!;
  expect(image.getAttribute("src")).toBe(`${serverOrigin}/pomizell/rooms/room-sunset.png`);
  expect(image.getAttribute("alt")).toBe("");
  expect(image.getAttribute("draggable")).toBe("false");
  await act(async () => root.unmount());
});

it("hides an image that fails, until the scene's image changes", async () => {
  const container = document.createElement("div");
  const root = createRoot(container);
  const morning = new Date(2026, 3, 5, 9, 0).getTime();
  const draw = (backgroundId: string) =>
    act(async () =>
      root.render(
        <SceneBackground
          backgroundId={backgroundId}
          catalog={fallbackBackgroundCatalogue}
          serverNow={morning}
        />,
      ),
    );
  await draw("room");
  const image = container.querySelector("img")!;
  expect(image.dataset.failed).toBeUndefined();
  await act(async () => image.dispatchEvent(new Event("error")));
  expect(image.dataset.failed).toBe("true");
  await draw("forest");
  expect(container.querySelector("img")!.dataset.failed).toBeUndefined();
  await act(async () => root.unmount());
});
