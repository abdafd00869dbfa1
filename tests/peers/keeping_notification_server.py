#!/usr/bin/python3
"""A notification server that keeps every notification until it is asked to close it, for tests.

It owns org.freedesktop.Notifications on the session bus, offers "actions" and "body", never
expires a notification, and answers Notify with MaxNotificationsExceeded while --capacity
notifications (5 by default) are open. With --refuse it refuses every Notify. It prints one JSON
line per call on standard output, after a first line {"ready": true}: {"call": "Notify", "id": n,
"sender": name, "summary": text, "body": text, "open": count} for a notification it shows (id 0
and "error" for one it refuses), {"call": "CloseNotification", "id": n, "open": count}.
A line {"invoke": n} on standard input emits ActionInvoked(n, "default"), as a click would.
"""
import argparse
import json
import sys

from notification_bus import INTERFACE, PATH, say, serve
from gi.repository import GLib

CLOSED_BY_CALL = 3

parser = argparse.ArgumentParser()
parser.add_argument("--capacity", type=int, default=5)
parser.add_argument("--refuse", action="store_true")
options = parser.parse_args()

open_notifications = {}  # id -> the sender that asked for it
next_id = 1
bus = None


def emit(signal, signature, values):
    bus.emit_signal(None, PATH, INTERFACE, signal, GLib.Variant(signature, values))


def notify(sender, parameters, invocation):
    global next_id
    summary, body = parameters[3], parameters[4]
    if options.refuse or len(open_notifications) >= options.capacity:
        error = "Refused" if options.refuse else "MaxNotificationsExceeded"
        say({"call": "Notify", "id": 0, "sender": sender, "summary": summary, "body": body,
             "error": error})
        invocation.return_dbus_error(f"{INTERFACE}.{error}", f"{error} by the test server")
        return
    notification_id = next_id
    next_id += 1
    open_notifications[notification_id] = sender
    say({"call": "Notify", "id": notification_id, "sender": sender, "summary": summary,
         "body": body, "open": len(open_notifications)})
    invocation.return_value(GLib.Variant("(u)", (notification_id,)))


def close(parameters, invocation):
    (notification_id,) = parameters
    if open_notifications.pop(notification_id, None) is not None:
        emit("NotificationClosed", "(uu)", (notification_id, CLOSED_BY_CALL))
    say({"call": "CloseNotification", "id": notification_id, "open": len(open_notifications)})
    invocation.return_value(None)


def on_call(connection, sender, method, parameters, invocation):
    if method == "GetCapabilities":
        say({"call": method})
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "Notify":
        notify(sender, parameters.unpack(), invocation)
    elif method == "CloseNotification":
        close(parameters.unpack(), invocation)
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("keeping", "tests", "1", "1.2")))


def on_input(channel, condition):
    line = channel.readline()
    if not line:
        return False
    command = json.loads(line)
    if "invoke" in command:
        emit("ActionInvoked", "(us)", (command["invoke"], "default"))
    return True


def on_bus(connection):
    global bus
    bus = connection


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
serve(on_call, on_bus)
