// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Alert } from "./alert";
import { AlertCentre } from "./AlertCentre";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const now = new Date(2026, 5, 10, 12, 0).getTime();
let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  vi.useFakeTimers({ now });
  container = document.createElement("div");
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
  vi.useRealTimers();
});

function alert(id: string, createdAt: number): Alert {
  return { id, kind: "other", title: id, body: "", createdAt, readAt: null };
}

describe("AlertCentre", () => {
  it("opens over a history with times a date cannot hold or far ahead, listing the latter as made now", async () => {
    const history = [alert("beyond", 8.64e15 + 1), alert("next-year", now + 365 * 86_400_000)];
    const quiet = () => undefined;
    await act(async () =>
      root.render(
        <AlertCentre
          alerts={history}
          onAlertClick={quiet}
          onMarkAllRead={quiet}
          onDeleteAlert={quiet}
          onDeleteAll={quiet}
          onClose={quiet}
        />,
      ),
    );
    const entries = [...container.querySelectorAll(".notification-center__item")];
    expect(entries.map((entry) => entry.querySelector("strong")?.textContent)).toEqual([
      "next-year",
    ]);
    expect(entries[0]?.querySelector("time")?.getAttribute("dateTime")).toBe(
      new Date(now).toISOString(),
    );
  });
});
