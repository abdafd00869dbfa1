import { describe, expect, it } from "vitest";
import type { Alert } from "./alert";
import { alertCentreList, formatAlertTime } from "./alertCentre";
import { alertRetentionMs } from "./alertHistory";

const now = 1_700_000_000_000;

function alert(id: string, fields: Partial<Alert> = {}): Alert {
  return {
    id,
    kind: "other",
    title: `${id} 제목`,
    body: "",
    createdAt: now - 1000,
    readAt: null,
    ...fields,
  };
}

const reply = alert("reply-1", { kind: "reply", action: { type: "open-reply" } });
const todo = alert("todo-1", {
  kind: "todo",
  action: { type: "complete-todo", taskId: "t", dueAt: now },
});
const live = alert("live-1", {
  kind: "live",
  action: { type: "open-url", url: "https://example.com/" },
});
const plain = alert("other-1", { createdAt: now - 5000 });

describe("the listed alerts", () => {
  it("lists the last seven days only, newest first (a future one as made now), with the unread counts", () => {
    const history = [
      alert("old", { createdAt: now - alertRetentionMs - 1 }),
      alert("edge", { createdAt: now - alertRetentionMs }),
      alert("future", { createdAt: now + 1 }),
      alert("read", { createdAt: now - 10, readAt: now - 5 }),
      reply,
    ];
    const { shown, unread, generalUnread } = alertCentreList(history, now);
    expect(shown.map((entry) => entry.id)).toEqual(["future", "read", "reply-1", "edge"]);
    expect({ unread, generalUnread }).toEqual({ unread: 3, generalUnread: 2 });
  });

  it("counts only reply and to-do alerts as not general", () => {
    expect(alertCentreList([reply, todo], now)).toMatchObject({ unread: 2, generalUnread: 0 });
    expect(alertCentreList([live, plain], now)).toMatchObject({ unread: 2, generalUnread: 2 });
  });

  it("formats times with two-digit fields on a 24-hour clock", () => {
    const text = formatAlertTime(new Date(2024, 4, 1, 21, 5).getTime());
    expect(text).toMatch(/05\D+01\D+21:05/);
  });
});
