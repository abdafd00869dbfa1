import { describe, expect, it } from "vitest";
import { togglePanel, type OpenPanel, type PanelName } from "./panels";

describe("switching panels", () => {
  it.each<[OpenPanel, PanelName, OpenPanel]>([
    [null, "memo", "memo"],
    ["memo", "playlist", "playlist"],
    ["playlist", "playlist", null],
    ["settings", "alerts", "alerts"],
    ["todo", "todo", null],
  ])("from %s, pressing %s opens %s", (open, pressed, next) => {
    expect(togglePanel(open, pressed)).toBe(next);
  });
});
