import { describe, expect, it } from "vitest";
import type { Alert, AlertKind } from "../alerts/alert";
import { alertToShow, cheersMascot } from "./alertChoice";

const tenOClock = Date.UTC(2025, 0, 6, 10, 0);
const minute = 60_000;

function alert(id: string, kind: AlertKind, minutesPastTen: number, read = false): Alert {
  return {
    id,
    kind,
    title: id,
    body: "",
    createdAt: tenOClock + minutesPastTen * minute,
    readAt: read ? tenOClock + 30 * minute : null,
  };
}

const reply = alert("reply-1", "reply", 0);
const live = alert("youtube-live-1", "live", 5);
const newerReply = alert("reply-2", "reply", 7);
const room = alert("room-1", "game_room", 1);
const shop = alert("shop-outfit:1", "shop_item", 2);

describe("the alert the bubble shows", () => {
  it.each([
    ["nothing unread, nothing active", [alert("read", "live", 0, true)], null, undefined],
    ["a live alert over an older reply", [reply, live], null, live.id],
    [
      "the reply once the live alert is read",
      [reply, { ...live, readAt: tenOClock }],
      live.id,
      reply.id,
    ],
    ["the reply once the live alert is gone", [reply], live.id, reply.id],
    ["an active live alert stays for a new reply", [live, newerReply], live.id, undefined],
    ["an active reply stays for a newer reply", [reply, newerReply], reply.id, undefined],
    ["of two replies, the older when none is active", [newerReply, reply], null, reply.id],
    ["a shop alert (175) replaces an active room alert (100)", [room, shop], room.id, shop.id],
    ["an active shop alert stays for a room alert", [room, shop], shop.id, undefined],
    ["the active one when it is the top", [reply], reply.id, undefined],
    ["the top when the active id is unknown", [room], "gone", room.id],
  ])("%s", (_name, alerts, activeId, shownId) => {
    expect(alertToShow(alerts, activeId)?.id).toBe(shownId);
  });

  it("makes the mascot happy for reply, live and schedule alerts only", () => {
    const kinds: AlertKind[] = ["live", "reply", "todo", "weekly_schedule", "youtube_video"];
    const happy = kinds.filter((kind) => cheersMascot(alert("a", kind, 0)));
    expect(happy).toEqual(["live", "reply", "weekly_schedule"]);
  });
});
