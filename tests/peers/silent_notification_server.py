#!/usr/bin/python3
"""A notification server that takes every call and never answers, for the test session.

It owns org.freedesktop.Notifications on the session bus, keeps each call it receives unanswered
and prints one JSON line per call on standard output ({"call": member, "summary": text} for a
Notify, {"call": member} for the rest), after a first line {"ready": true} once the name is its
own. With --capabilities it answers GetCapabilities (with "body" only) and still never answers
the rest. With --answer-after SECONDS it answers every other call that long after it came, as a
slow server does: it shows a notification as it answers its Notify and prints {"shown": id,
"summary": text}.
"""
import argparse

from notification_bus import say, serve
from gi.repository import GLib

parser = argparse.ArgumentParser()
parser.add_argument("--capabilities", action="store_true")
parser.add_argument("--answer-after", type=float)
options = parser.parse_args()

unanswered = []  # held, so that no call is answered or dropped
next_id = 1


def answer_late(method, parameters, invocation):
    global next_id
    if method == "Notify":
        notification_id = next_id
        next_id += 1
        say({"shown": notification_id, "summary": parameters[3]})
        invocation.return_value(GLib.Variant("(u)", (notification_id,)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("silent", "tests", "1", "1.2")))
    else:
        invocation.return_value(None)
    return GLib.SOURCE_REMOVE


def on_call(connection, sender, method, parameters, invocation):
    if method == "Notify":
        say({"call": method, "summary": parameters[3]})
    else:
        say({"call": method})
    if method == "GetCapabilities" and options.capabilities:
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif options.answer_after is not None:
        GLib.timeout_add(int(options.answer_after * 1000), answer_late, method, parameters,
                         invocation)
    else:
        unanswered.append(invocation)


serve(on_call)
