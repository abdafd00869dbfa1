// The session's notification traffic, read off the bus: the id the server answered to each Notify
// call, and each NotificationClosed signal. The session's notification daemon shows one bubble at
// a time and holds the others unseen, and between two bubbles there are moments when none shows:
// a screen without bubbles does not mean that the server holds none. A test that clicks a bubble
// closes what was shown before its own through `closeAllShown`, so that the bubble it clicks is
// its own.
import { spawn } from "node:child_process";

import { closeNotification, waitFor } from "./harness.mjs";

const rules = [
  "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
  "type='method_return'",
  "type='signal',interface='org.freedesktop.Notifications',member='NotificationClosed'",
];

export class NotificationTraffic {
  // Answers once the monitor sees the bus: everything shown from then on is known.
  static async start() {
    const traffic = new NotificationTraffic();
    traffic.log = "";
    traffic.monitor = spawn("dbus-monitor", ["--session", ...rules], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    traffic.monitor.stdout.setEncoding("utf8");
    traffic.monitor.stdout.on("data", (chunk) => (traffic.log += chunk));
    // The bus tells a new monitor that it lost its name as soon as it monitors.
    await waitFor(() => traffic.log.includes("member=NameLost"), { what: "the bus monitor" });
    return traffic;
  }

  messages() {
    return this.log.split(/\n(?=method call|method return|signal|error)/);
  }

  // The ids the server answered to Notify calls, in the order of the answers.
  shownIds() {
    const calls = new Set();
    const ids = [];
    for (const message of this.messages()) {
      const call = /^method call .* sender=(\S+) -> .* serial=(\d+) .*member=Notify\n/.exec(
        message,
      );
      if (call) calls.add(`${call[1]} ${call[2]}`);
      const answer =
        /^method return .* destination=(\S+) serial=\d+ reply_serial=(\d+)\n\s+uint32 (\d+)/.exec(
          message,
        );
      if (answer && calls.has(`${answer[1]} ${answer[2]}`)) ids.push(Number(answer[3]));
    }
    return ids;
  }

  closedIds() {
    const ids = new Set();
    for (const message of this.messages()) {
      const closed = /^signal .*member=NotificationClosed\n\s+uint32 (\d+)/.exec(message);
      if (closed) ids.add(Number(closed[1]));
    }
    return ids;
  }

  // The notifications shown so far that the server has not closed, those it holds unseen too.
  openIds() {
    const closed = this.closedIds();
    return this.shownIds().filter((id) => !closed.has(id));
  }

  // Asks the server to close every open notification, and waits until it says each has gone.
  async closeAllShown() {
    for (const id of this.openIds()) await closeNotification(id).catch(() => undefined);
    await waitFor(() => this.openIds().length === 0, {
      what: "the notifications shown so far to close",
    });
  }

  stop() {
    this.monitor.kill();
  }
}
