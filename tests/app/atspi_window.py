#!/usr/bin/python3
# Drives the program's window as assistive technology does, without a keyboard, over AT-SPI.
# Usage: atspi_window.py PID ACTION TITLE (DBUS_SESSION_BUS_ADDRESS names the session bus), where
# ACTION is one of
#   delete  puts the title into the "book: " field, activates "delete entry" and waits until the
#           list no longer shows the title;
#   add     the same with "add entry", waiting until the list shows it;
#   listed  waits until the list shows the title, without touching the window;
#   unlisted  waits until the list no longer shows the title, without touching the window;
#   absent  fails when the list shows the title now, without waiting.
import sys
import time

import pyatspi
from gi.repository import GLib


def find_all(node, wanted, found):
    if node is None:
        return found
    if wanted(node):
        found.append(node)
    for i in range(node.childCount):
        find_all(node.getChildAtIndex(i), wanted, found)
    return found


def is_button(name):
    return lambda node: node.getRoleName() == "push button" and node.name == name


def wait_for(condition, what):
    end = time.monotonic() + 30  # only keeps a broken run from hanging
    while time.monotonic() < end:
        try:
            result = condition()
        except GLib.GError:
            # A row that went away while the tree was being walked: the list was refilled.
            result = None
        if result:
            return result
        time.sleep(0.05)
    sys.exit("atspi_window: " + what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == int(sys.argv[1]) and find_all(app, is_button("delete entry"), []):
            return app
    return None


def listed(app, title):
    cells = find_all(app, lambda node: node.getRoleName() == "table cell" and node.name == title, [])
    return len(cells) > 0


app = wait_for(application, "the window does not come up on the accessibility bus")
action, title = sys.argv[2], sys.argv[3]
if action == "listed":
    wait_for(lambda: listed(app, title), "the list does not show " + title)
    sys.exit(0)
if action == "unlisted":
    wait_for(lambda: not listed(app, title), "the list still shows " + title)
    sys.exit(0)
if action == "absent":
    if listed(app, title):
        sys.exit("atspi_window: the list shows " + title)
    sys.exit(0)
if action == "delete":
    wait_for(lambda: listed(app, title), "the list does not show " + title)
# The fields in book order; the first is the title.
fields = wait_for(lambda: find_all(app, lambda node: node.getRoleName() == "text", []), "no fields")
fields[0].queryEditableText().setTextContents(title)
wait_for(lambda: find_all(app, is_button(action + " entry"), []), "no button")[0].queryAction().doAction(0)
if action == "delete":
    wait_for(lambda: not listed(app, title), "the list still shows " + title)
else:
    wait_for(lambda: listed(app, title), "the list does not show " + title)
