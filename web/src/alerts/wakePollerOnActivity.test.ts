// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "../testing/fakeHost";
import { wakePollerOnActivity } from "./wakePollerOnActivity";

let visibility: DocumentVisibilityState = "visible";

function becomeVisible(state: DocumentVisibilityState) {
  visibility = state;
  document.dispatchEvent(new Event("visibilitychange"));
}

beforeEach(() => {
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
});
afterEach(() => vi.restoreAllMocks());

async function settle() {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe("wakePollerOnActivity", () => {
  let host: FakeHost | undefined;
  afterEach(() => host?.remove());

  it("wakes on focus and on becoming visible, not on becoming hidden", () => {
    const poller = { wakeIfDue: vi.fn(() => false) };
    const cleanUp = wakePollerOnActivity(poller);
    window.dispatchEvent(new Event("focus"));
    becomeVisible("hidden");
    expect(poller.wakeIfDue).toHaveBeenCalledTimes(1);
    becomeVisible("visible");
    expect(poller.wakeIfDue).toHaveBeenCalledTimes(2);
    expect(poller.wakeIfDue).toHaveBeenCalledWith();

    cleanUp();
    window.dispatchEvent(new Event("focus"));
    becomeVisible("visible");
    expect(poller.wakeIfDue).toHaveBeenCalledTimes(2);
  });

  it("wakes on the host's sync request and ends that subscription too", async () => {
    host = installFakeHost();
    const poller = { wakeIfDue: vi.fn(() => true) };
    const cleanUp = wakePollerOnActivity(poller);
    await settle();
    host.emit("desktop-sync-request", null);
    expect(poller.wakeIfDue).toHaveBeenCalledTimes(1);
    cleanUp();
    expect(host.listenerCount("desktop-sync-request")).toBe(0);
  });

  it("ends a host subscription that resolves after the clean-up", async () => {
    host = installFakeHost();
    const cleanUp = wakePollerOnActivity({ wakeIfDue: () => false });
    cleanUp();
    await settle();
    expect(host.listenerCount("desktop-sync-request")).toBe(0);
  });

  it("subscribes to no host event in a browser", async () => {
    const cleanUp = wakePollerOnActivity({ wakeIfDue: () => false });
    await settle();
    cleanUp();
  });
});
