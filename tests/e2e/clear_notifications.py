"""Closes every notification the session's notification server may still show.

Notification numbers are handed out in order: a notification of our own tells the latest, and every
number up to it is asked to close. Used by a test file whose program left a burst behind: a
notification server that queues what it cannot show at once keeps some of a burst of hundreds.
"""
import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(method, parameters, reply_type):
    return bus.call_sync(NAME, PATH, NAME, method, parameters, reply_type,
                         Gio.DBusCallFlags.NONE, 2000, None)


# A server that is full tells no number: then every number a test run could have reached is asked.
try:
    latest = call("Notify", GLib.Variant("(susssasa{sv}i)", ("tests", 0, "", "clear", "", [], {}, 1)),
                  GLib.VariantType("(u)")).unpack()[0]
except GLib.Error:
    latest = 8192
for number in range(1, latest + 1):
    try:
        call("CloseNotification", GLib.Variant("(u)", (number,)), None)
    except GLib.Error:
        pass
