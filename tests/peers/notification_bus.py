"""What the test notification servers share: the protocol's interface, and owning its name.

serve(on_call) owns org.freedesktop.Notifications on the session bus, registers the interface
with on_call(connection, sender, method, parameters, invocation) as its method handler, prints
{"ready": true} once the name is its own, and runs the main loop.
"""
import json
import sys
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"

# The protocol's interface, shared with the host's tests.
SERVER = (Path(__file__).parent / "notification_server.xml").read_text(encoding="utf-8")


def say(message):
    sys.stdout.write(json.dumps(message, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def serve(on_call, on_bus=lambda connection: None):
    def registered(connection, name):
        info = Gio.DBusNodeInfo.new_for_xml(SERVER)
        connection.register_object(
            PATH,
            info.interfaces[0],
            lambda c, sender, path, interface, method, parameters, invocation: on_call(
                c, sender, method, parameters, invocation
            ),
        )
        on_bus(connection)

    Gio.bus_own_name(
        Gio.BusType.SESSION,
        NAME,
        Gio.BusNameOwnerFlags.NONE,
        registered,
        lambda connection, name: say({"ready": True}),
        lambda connection, name: sys.exit(1),
    )
    GLib.MainLoop().run()
