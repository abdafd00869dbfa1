"""What the test notification servers share: the protocol's interface, and owning its name.

serve(on_call) owns org.freedesktop.Notifications on the session bus, registers the interface
with on_call(connection, sender, method, parameters, invocation) as its method handler, prints
{"ready": true} once the name is its own, and runs the main loop.
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"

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
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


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
