#!/usr/bin/python3
# Reads the texts that the program's windows give assistive technology, as a screen reader
# reads them: one line per text, its kind and its text, separated by a tab.
#   atspi_texts.py PID           the main window: "label", "field", "button", "table" and
#                                "column" (the list's column headers), in the window's order
#   atspi_texts.py PID BUTTON    the same, then clicks the button named BUTTON, waits for
#                                the message box it opens and prints "message" and its texts
#                                the same way, and closes it with its button
#   atspi_texts.py PID --open    only the message boxes shown now, once one is: "message" and
#                                their texts, each box left open
# (DBUS_SESSION_BUS_ADDRESS names the session bus with the accessibility bus; the clicks go
# to DISPLAY through xdotool, as a user's do. An action done over the bus instead would run the
# message box's own loop inside the call, and the program would answer no other call meanwhile.)
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def wait_for(condition, what):
    end = time.monotonic() + 30  # only keeps a broken run from hanging
    while time.monotonic() < end:
        try:
            result = condition()
        except GLib.GError:
            result = None
        if result:
            return result
        time.sleep(0.05)
    sys.exit("atspi_texts: " + what)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def windows(app, roles):
    return [app.getChildAtIndex(i) for i in range(app.childCount)
            if app.getChildAtIndex(i) is not None and app.getChildAtIndex(i).getRole() in roles]


def texts(node, lines):
    role = node.getRole()
    if role == pyatspi.ROLE_LABEL and node.name:
        lines.append(("label", node.name))
    elif role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        lines.append(("field", node.name))
    elif role == pyatspi.ROLE_PUSH_BUTTON:
        lines.append(("button", node.name))
    elif role == pyatspi.ROLE_TABLE:
        lines.append(("table", node.name))
        table = node.queryTable()
        for column in range(table.nColumns):
            lines.append(("column", table.getColumnHeader(column).name))
        return lines
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            texts(child, lines)
    return lines


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True)


def buttons(node, name, found):
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and (name is None or node.name == name):
        found.append(node)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            buttons(child, name, found)
    return found


def shown_boxes(app):
    return [box for box in windows(app, [pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG])
            if box.getState().contains(pyatspi.STATE_SHOWING)]


pid = int(sys.argv[1])
app = wait_for(lambda: application(pid), "the program does not come up on the accessibility bus")
if sys.argv[2:] == ["--open"]:
    for box in wait_for(lambda: shown_boxes(app), "no message box"):
        for what, text in wait_for(lambda: [line for line in texts(box, []) if line[0] == "label"] and texts(box, []),
                                   "the message box has no text"):
            print("message", what, text, sep="\t")
    sys.exit(0)
# The main window once its buttons are all there: four actions, about and quit.
window = wait_for(lambda: next((w for w in windows(app, [pyatspi.ROLE_FRAME])
                                if len(buttons(w, None, [])) >= 6), None), "no main window")
for what, text in texts(window, []):
    print(what, text, sep="\t")
if len(sys.argv) > 2:
    click(buttons(window, sys.argv[2], [])[0])
    box = wait_for(lambda: next(iter(windows(app, [pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG])), None),
                   "no message box")
    for what, text in wait_for(lambda: [line for line in texts(box, []) if line[0] == "label"] and texts(box, []),
                               "the message box has no text"):
        print("message", what, text, sep="\t")
    click(buttons(box, None, [])[0])
    wait_for(lambda: not windows(app, [pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG]), "the message box stays")
sys.stdout.flush()
