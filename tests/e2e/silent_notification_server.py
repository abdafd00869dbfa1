#!/usr/bin/python3
"""A notification server that takes every call and never answers, for the test session.

It owns org.freedesktop.Notifications on the session bus, keeps each call it receives unanswered
and prints one JSON line per call on standard output ({"call": member}), after a first line
{"ready": true} once the name is its own. With --capabilities it answers GetCapabilities (with
"body" only) and still never answers the rest.
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SERVER = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""

unanswered = []  # held, so that no call is answered or dropped


def say(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


answers_capabilities = "--capabilities" in sys.argv[1:]


def on_call(connection, sender, path, interface, method, parameters, invocation):
    say({"call": method})
    if method == "GetCapabilities" and answers_capabilities:
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        unanswered.append(invocation)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(SERVER)
    connection.register_object("/org/freedesktop/Notifications", info.interfaces[0], on_call)


Gio.bus_own_name(
    Gio.BusType.SESSION,
    "org.freedesktop.Notifications",
    Gio.BusNameOwnerFlags.NONE,
    on_bus,
    lambda connection, name: say({"ready": True}),
    lambda connection, name: sys.exit(1),
)
GLib.MainLoop().run()
