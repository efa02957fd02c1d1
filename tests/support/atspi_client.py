#!/usr/bin/python3
# A client on the accessibility bus for the program tests, the way a screen reader is one
# (DBUS_SESSION_BUS_ADDRESS names the session bus with the accessibility bus).
#   atspi_client.py listen           subscribes to what a screen reader follows, prints
#                                    "listening" and runs until it is ended; meanwhile it prints
#                                    each opening and closing of a combo box ("expanded 1" or
#                                    "expanded 0") as it hears it
#   atspi_client.py query PID [LIST] prints what the program's window tells assistive
#                                    technology: each text field's name and labelled-by
#                                    target, the list's name, row count, its description when
#                                    it has one, and cell texts; the list is the table named
#                                    LIST ("books" unless given)
#   atspi_client.py select PID ROW   selects a row of the list, as a screen reader user can
#   atspi_client.py genre PID        prints the application's name, then the genre field as a
#                                    combo box: its name, its label and its states, then each
#                                    child's role and name and whether it names the combo box
#                                    its parent, then the items of its list of choices, the
#                                    focused one marked
#   atspi_client.py focused PID      prints the role and the name of the widget that has the
#                                    keyboard focus in the program's window, once one has
#   atspi_client.py choice PID TEXT  prints the centre of the shown choice with that text on the
#                                    screen, for a click
#   atspi_client.py texts PID [BUTTON | --open]
#                                    reads the texts that the program's windows give, as a
#                                    screen reader reads them: one line per text, its kind and
#                                    its text, separated by a tab. Without BUTTON the main
#                                    window: "label", "field", "button", "table" and "column"
#                                    (the list's column headers), in the window's order. With
#                                    BUTTON the same, then it clicks that button, waits for the
#                                    message box it opens, prints "message" and its texts the
#                                    same way and closes it with its button. With --open only the
#                                    message boxes shown now, once one is, each left open. The
#                                    clicks go to DISPLAY through xdotool, as a user's do: an
#                                    action done over the bus would run the message box's own
#                                    loop inside the call, and the program would answer no other
#                                    call meanwhile.
#   atspi_client.py press PID BUTTON [OPTION]
#                                    answers the file chooser or the box shown now as a screen
#                                    reader user does: with OPTION, first picks it in the choice
#                                    (a combo box) that offers it and waits until the choice shows
#                                    it, then activates the button named BUTTON (GTK runs a
#                                    button's action after the call has returned)
#   atspi_client.py typed PID TEXT   waits until a field of the chooser or box shown now holds
#                                    TEXT, as typed into it with xdotool
#   atspi_client.py said PID         prints what every window of the program shown now says
#                                    besides its fields: each label's text ("label") and each
#                                    description, which GTK makes from a tooltip ("tooltip")
#   atspi_client.py window PID ACTION TITLE
#                                    drives the window without a keyboard, where ACTION is
#     delete    puts the title into the "book: " field, activates "delete entry" and waits until
#               the list no longer shows the title;
#     add       the same with "add entry", waiting until the list shows it;
#     listed    waits until the list shows the title, without touching the window;
#     unlisted  waits until the list no longer shows the title, without touching the window;
#     absent    fails when the list shows the title now, without waiting.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

EVENTS = [
    "object:children-changed", "object:state-changed", "object:property-change",
    "object:text-changed", "object:selection-changed", "object:active-descendant-changed",
    "object:visible-data-changed", "object:model-changed", "object:row-inserted",
    "object:row-deleted", "window:activate", "focus:",
]


def heard(event):
    try:
        event.source.name
        if event.type == "object:state-changed:expanded" and \
                event.source.getRole() == pyatspi.ROLE_COMBO_BOX:
            print("expanded %d" % event.detail1, flush=True)
    except Exception:
        pass


def wait_for(condition, what):
    end = time.monotonic() + 30  # only keeps a broken run from hanging
    while time.monotonic() < end:
        try:
            result = condition()
        except GLib.GError:
            # A node that went away while the tree was being walked: the list was refilled.
            result = None
        if result:
            return result
        time.sleep(0.05)
    sys.exit("atspi_client.py " + sys.argv[1] + ": " + what)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find_all(node, wanted, found):
    if node is None:
        return found
    if wanted(node):
        found.append(node)
    for i in range(node.childCount):
        find_all(node.getChildAtIndex(i), wanted, found)
    return found


def find(node, wanted):
    if node is None:
        return None
    if wanted(node):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), wanted)
        if found is not None:
            return found
    return None


def walk(node, found, table="books"):
    role = node.getRole()
    if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        found["fields"].append(node)
    if role == pyatspi.ROLE_TABLE:
        if node.name == table:
            found["table"] = node
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, found, table)


def window_parts(pid, table="books"):
    app = application(pid)
    if app is None:
        return None
    found = {"fields": [], "table": None}
    walk(app, found, table)
    return found


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return ""


def one_line(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


def query(pid, table="books"):
    parts = window_parts(pid, table)
    if parts is None or parts["table"] is None:
        print("no window")
        return
    for field in parts["fields"]:
        print("field\t" + one_line(field.name) + "\t" + one_line(labelled_by(field)))
    table = parts["table"].queryTable()
    print("table\t" + one_line(parts["table"].name) + "\t" + str(table.nRows))
    if parts["table"].description:
        print("description\t" + one_line(parts["table"].description))
    for row in range(table.nRows):
        cells = [table.getAccessibleAt(row, column) for column in range(table.nColumns)]
        print("row\t" + "\t".join(one_line(cell.name if cell else "") for cell in cells))


def focused(pid):
    app = wait_for(lambda: application(pid), "no application")
    node = wait_for(lambda: find(app, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED)),
                    "nothing has the focus")
    print(node.getRoleName() + "\t" + one_line(node.name))


def select(pid, row):
    parts = window_parts(pid)
    print("selected" if parts and parts["table"] and
          parts["table"].queryTable().addRowSelection(row) else "not selected")


def state_names(node):
    return ",".join(sorted(pyatspi.stateToString(state) for state in node.getState().getStates()))


def genre_field(pid):
    app = application(pid)
    return find(app, lambda node: node.getRole() == pyatspi.ROLE_COMBO_BOX) if app else None


def choices(combo):
    listed = [combo.getChildAtIndex(i) for i in range(combo.childCount)]
    for node in listed:
        if node is not None and node.getRole() == pyatspi.ROLE_LIST:
            return [node.getChildAtIndex(i) for i in range(node.childCount)]
    return []


def genre(pid):
    combo = genre_field(pid)
    if combo is None:
        print("no combo box")
        return
    print("application\t" + one_line(application(pid).name))
    print("combo\t" + one_line(combo.name) + "\t" + one_line(labelled_by(combo)) + "\t" +
          state_names(combo))
    for i in range(combo.childCount):
        child = combo.getChildAtIndex(i)
        print("child\t" + child.getRoleName() + "\t" + one_line(child.name) + "\t" +
              ("its part" if child.parent == combo else "elsewhere"))
    for item in choices(combo):
        if item is not None and item.getRole() == pyatspi.ROLE_LIST_ITEM:
            focused = item.getState().contains(pyatspi.STATE_FOCUSED)
            print("item\t" + one_line(item.name) + ("\tfocused" if focused else ""))


def choice(pid, text):
    combo = genre_field(pid)
    for item in choices(combo) if combo else []:
        if item is not None and item.getRole() == pyatspi.ROLE_LIST_ITEM and item.name == text \
                and item.getState().contains(pyatspi.STATE_SHOWING):
            box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print("%d %d" % (box.x + box.width // 2, box.y + box.height // 2))
            return
    print("no choice")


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


def buttons(node, name):
    return find_all(node, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                    (name is None or node.name == name), [])


def shown_boxes(app):
    return [box for box in windows(app, [pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG])
            if box.getState().contains(pyatspi.STATE_SHOWING)]


def print_message(box):
    for what, text in wait_for(lambda: [line for line in texts(box, []) if line[0] == "label"] and texts(box, []),
                               "the message box has no text"):
        print("message", what, text, sep="\t")


def read_texts(pid, button):
    app = wait_for(lambda: application(pid), "the program does not come up on the accessibility bus")
    if button == "--open":
        for box in wait_for(lambda: shown_boxes(app), "no message box"):
            print_message(box)
        return
    # The main window once its buttons are all there: four actions, about and quit.
    window = wait_for(lambda: next((w for w in windows(app, [pyatspi.ROLE_FRAME])
                                    if len(buttons(w, None)) >= 6), None), "no main window")
    for what, text in texts(window, []):
        print(what, text, sep="\t")
    if button is not None:
        click(buttons(window, button)[0])
        box = wait_for(lambda: next(iter(windows(app, [pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG])), None),
                       "no message box")
        print_message(box)
        click(buttons(box, None)[0])
        wait_for(lambda: not windows(app, [pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG]), "the message box stays")
    sys.stdout.flush()


def option_index(combo, option):
    for menu in (combo.getChildAtIndex(i) for i in range(combo.childCount)):
        if menu is None:
            continue
        for i in range(menu.childCount):
            item = menu.getChildAtIndex(i)
            if item is not None and item.name == option:
                return i
    return None


def press(pid, button, option):
    app = wait_for(lambda: application(pid), "the program does not come up on the accessibility bus")

    def shown_button():
        for window in windows(app, [pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT]):
            if window.getState().contains(pyatspi.STATE_SHOWING):
                # A chooser holds buttons of the same name that are not shown (its menus').
                found = [node for node in buttons(window, button)
                         if node.getState().contains(pyatspi.STATE_SHOWING)]
                if found:
                    return window, found[0]
        return None
    found = None
    end = time.monotonic() + 30  # only keeps a broken run from hanging
    while found is None and time.monotonic() < end:
        try:
            found = shown_button()
        except GLib.GError:
            found = None
        if found is None:
            time.sleep(0.05)
    if found is None:
        shown = [(window.getRoleName(), window.name,
                  [(node.name, node.getState().contains(pyatspi.STATE_SHOWING))
                   for node in buttons(window, None)])
                 for window in windows(app, [pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_DIALOG,
                                             pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME])]
        sys.exit("atspi_client.py press: no window shows the button %s: %s" % (button, shown))
    window, target = found
    if option is not None:
        combo = wait_for(lambda: next((combo for combo in find_all(
            window, lambda node: node.getRole() == pyatspi.ROLE_COMBO_BOX, [])
            if option_index(combo, option) is not None), None), "no choice offers " + option)
        combo.querySelection().selectChild(option_index(combo, option))
        wait_for(lambda: combo.name == option, "the choice does not show " + option)
    target.queryAction().doAction(0)


def typed(pid, text):
    app = wait_for(lambda: application(pid), "the program does not come up on the accessibility bus")

    def holds(node):
        if node.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) or \
                not node.getState().contains(pyatspi.STATE_SHOWING):
            return False
        return node.queryText().getText(0, -1) == text

    def shown():
        return [window for window in windows(app, [pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_DIALOG])
                if window.getState().contains(pyatspi.STATE_SHOWING)]
    end = time.monotonic() + 30  # only keeps a broken run from hanging
    while time.monotonic() < end:
        try:
            if any(find(window, holds) is not None for window in shown()):
                return
        except GLib.GError:
            pass
        time.sleep(0.05)
    held = [node.queryText().getText(0, -1) for window in shown() for node in find_all(
        window, lambda node: node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and
        node.getState().contains(pyatspi.STATE_SHOWING), [])]
    sys.exit("atspi_client.py typed: no field of a shown chooser holds %s: %s" % (text, held))


def said(pid):
    app = wait_for(lambda: application(pid), "the program does not come up on the accessibility bus")
    for node in find_all(app, lambda node: node.getState().contains(pyatspi.STATE_SHOWING), []):
        if node.getRole() == pyatspi.ROLE_LABEL and node.name:
            print("label", one_line(node.name), sep="\t")
        if node.description:
            print("tooltip", one_line(node.description), sep="\t")
    sys.stdout.flush()


def listed(app, title):
    cells = find_all(app, lambda node: node.getRoleName() == "table cell" and node.name == title, [])
    return len(cells) > 0


def drive(pid, action, title):
    app = wait_for(lambda: next((app for app in [application(pid)]
                                 if app is not None and buttons(app, "delete entry")), None),
                   "the window does not come up on the accessibility bus")
    if action == "listed":
        wait_for(lambda: listed(app, title), "the list does not show " + title)
        return
    if action == "unlisted":
        wait_for(lambda: not listed(app, title), "the list still shows " + title)
        return
    if action == "absent":
        if listed(app, title):
            sys.exit("atspi_client.py window: the list shows " + title)
        return
    if action == "delete":
        wait_for(lambda: listed(app, title), "the list does not show " + title)
    # The fields in book order; the first is the title.
    fields = wait_for(lambda: find_all(app, lambda node: node.getRoleName() == "text", []), "no fields")
    fields[0].queryEditableText().setTextContents(title)
    wait_for(lambda: buttons(app, action + " entry"), "no button")[0].queryAction().doAction(0)
    if action == "delete":
        wait_for(lambda: not listed(app, title), "the list still shows " + title)
    else:
        wait_for(lambda: listed(app, title), "the list does not show " + title)


if __name__ == "__main__":
    if sys.argv[1] == "listen":
        pyatspi.Registry.registerEventListener(heard, *EVENTS)
        print("listening", flush=True)
        pyatspi.Registry.start()
    elif sys.argv[1] == "query":
        query(int(sys.argv[2]), *sys.argv[3:4])
    elif sys.argv[1] == "select":
        select(int(sys.argv[2]), int(sys.argv[3]))
    elif sys.argv[1] == "genre":
        genre(int(sys.argv[2]))
    elif sys.argv[1] == "focused":
        focused(int(sys.argv[2]))
    elif sys.argv[1] == "choice":
        choice(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1] == "texts":
        read_texts(int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else None)
    elif sys.argv[1] == "said":
        said(int(sys.argv[2]))
    elif sys.argv[1] == "press":
        press(int(sys.argv[2]), sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    elif sys.argv[1] == "typed":
        typed(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1] == "window":
        drive(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    else:
        sys.exit("atspi_client.py: no subcommand " + sys.argv[1])
