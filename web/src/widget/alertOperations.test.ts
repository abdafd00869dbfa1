import { describe, expect, it } from "vitest";
import type { Alert, AlertAction } from "../alerts/alert";
import { isGeneralAlert } from "../alerts/alertCentre";
import { markGeneralAlertsRead } from "./alertOperations";

const alert = (id: string, action?: AlertAction, readAt: number | null = null): Alert => ({
  id,
  kind: "other",
  title: id,
  body: "",
  createdAt: 1,
  readAt,
  action,
});

describe("general alerts", () => {
  it("marks every unread general alert read and leaves replies, to-dos and read ones", () => {
    const alerts = [
      alert("link", { type: "open-url", url: "https://video.example/" }),
      alert("plain"),
      alert("reply", { type: "open-reply" }),
      alert("todo", { type: "complete-todo", taskId: "t", dueAt: 2 }),
      alert("old", undefined, 5),
    ];
    const marked = markGeneralAlertsRead(alerts, 9);
    expect(marked.map((entry) => [entry.id, entry.readAt])).toEqual([
      ["link", 9],
      ["plain", 9],
      ["reply", null],
      ["todo", null],
      ["old", 5],
    ]);
    expect(alerts.filter(isGeneralAlert).map((entry) => entry.id)).toEqual([
      "link",
      "plain",
      "old",
    ]);
  });
});
