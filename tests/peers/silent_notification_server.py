#!/usr/bin/python3
"""A notification server that takes every call and never answers, for the test session.

It owns org.freedesktop.Notifications on the session bus, keeps each call it receives unanswered
and prints one JSON line per call on standard output ({"call": member}), after a first line
{"ready": true} once the name is its own. With --capabilities it answers GetCapabilities (with
"body" only) and still never answers the rest.
"""
import sys

from notification_bus import say, serve
from gi.repository import GLib

unanswered = []  # held, so that no call is answered or dropped
answers_capabilities = "--capabilities" in sys.argv[1:]


def on_call(connection, sender, method, parameters, invocation):
    say({"call": method})
    if method == "GetCapabilities" and answers_capabilities:
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        unanswered.append(invocation)


serve(on_call)
