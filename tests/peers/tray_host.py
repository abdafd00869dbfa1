#!/usr/bin/python3
"""A minimal tray for the test session: an org.kde.StatusNotifierWatcher that is also the host.

It takes the items that register, prints one JSON line per event on standard output, and reads one
JSON request per line on standard input, answering each with one JSON line:
  {"op": "properties"}          the item's properties (IconPixmap as sizes and byte counts)
  {"op": "layout"}              the exported menu's entries: [{"id", "label", "type"}]
  {"op": "activate"}            a left click on the icon
  {"op": "click", "id": N}      a click on menu entry N
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>
"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items = []  # (bus name, object path)


def say(message):
    sys.stdout.write(json.dumps(message, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        if service.startswith("/"):
            items.append((sender, service))
        else:
            items.append((service, "/StatusNotifierItem"))
        invocation.return_value(None)
        say({"event": "registered", "service": service, "sender": sender})
    else:
        invocation.return_value(None)


def on_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", [name for name, _ in items])
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def call(name, path, interface, method, parameters, reply_type=None):
    return bus.call_sync(name, path, interface, method, parameters,
                         GLib.VariantType(reply_type) if reply_type else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def properties():
    name, path = items[-1]
    reply = call(name, path, "org.freedesktop.DBus.Properties", "GetAll",
                 GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})")
    values = reply.unpack()[0]
    values["IconPixmap"] = [{"width": w, "height": h, "bytes": len(data), "first": list(data[:4])}
                            for w, h, data in values.get("IconPixmap", [])]
    tooltip = values.get("ToolTip")
    if tooltip:
        values["ToolTip"] = {"title": tooltip[2], "text": tooltip[3]}
    for key in ("OverlayIconPixmap", "AttentionIconPixmap"):
        values.pop(key, None)
    return values


def menu_path():
    name, path = items[-1]
    reply = call(name, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)")
    return name, reply.unpack()[0]


def layout():
    name, path = menu_path()
    reply = call(name, path, "com.canonical.dbusmenu", "GetLayout",
                 GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    _, (_, _, children) = reply.unpack()
    return [{"id": child[0], "label": child[1].get("label"), "type": child[1].get("type")}
            for child in children]


def handle(request):
    op = request.get("op")
    if op == "properties":
        return properties()
    if op == "layout":
        return layout()
    if op == "activate":
        name, path = items[-1]
        call(name, path, "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)))
        return True
    if op == "click":
        name, path = menu_path()
        call(name, path, "com.canonical.dbusmenu", "Event",
             GLib.Variant("(isvu)", (request["id"], "clicked", GLib.Variant("i", 0), 0)))
        return True
    raise ValueError("unknown op " + str(op))


def on_stdin(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        say({"ok": True, "value": handle(json.loads(line))})
    except Exception as error:  # every request gets an answer
        say({"ok": False, "error": str(error)})
    return True


node = Gio.DBusNodeInfo.new_for_xml(WATCHER)
bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_property, None)


def on_acquired(connection, name):
    say({"event": "ready"})


def on_lost(connection, name):
    say({"event": "lost"})
    loop.quit()


Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                               Gio.BusNameOwnerFlags.NONE, on_acquired, on_lost)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)
loop = GLib.MainLoop()
loop.run()
