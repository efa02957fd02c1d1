#!/usr/bin/python3
# For the window benchmark: a client on the accessibility bus that listens the way a screen reader does: it subscribes
# to the events a screen reader follows and, for each, asks for the source's name and role.
# It writes "listening" to standard output once it is subscribed, then runs until killed.
import sys

import pyatspi

EVENTS = [
    "object:children-changed", "object:state-changed", "object:property-change",
    "object:text-changed", "object:text-caret-moved", "object:selection-changed",
    "object:active-descendant-changed", "object:visible-data-changed", "object:model-changed",
    "object:row-inserted", "object:row-deleted", "object:row-reordered", "window:activate",
    "window:create", "focus:",
]

seen = 0


def heard(event):
    global seen
    seen += 1
    try:
        event.source.name
        event.source.getRole()
    except Exception:
        pass


pyatspi.Registry.registerEventListener(heard, *EVENTS)
print("listening", flush=True)
pyatspi.Registry.start()
