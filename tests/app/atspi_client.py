#!/usr/bin/python3
# A client on the accessibility bus for the program tests, the way a screen reader is one.
#   atspi_client.py listen           subscribes to what a screen reader follows, prints
#                                    "listening" and runs until it is ended
#   atspi_client.py query PID        prints what the program's window tells assistive
#                                    technology: each text field's name and labelled-by
#                                    target, the list's name, row count and cell texts
#   atspi_client.py select PID ROW   selects a row of the list, as a screen reader user can
#   atspi_client.py genre PID        prints the application's name, then the genre field as a
#                                    combo box: its name, its label
#                                    and its states, then each child's role and name and whether
#                                    it names the combo box its parent, then the items of its
#                                    list of choices, the focused one marked
#   atspi_client.py choice PID TEXT  prints the centre of the shown choice with that text on the
#                                    screen, for a click
# While it listens, it prints each opening and closing of a combo box ("expanded 1" or
# "expanded 0") as it hears it.
import sys

import pyatspi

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


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, found):
    role = node.getRole()
    if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        found["fields"].append(node)
    if role == pyatspi.ROLE_TABLE:
        if node.name == "books":
            found["table"] = node
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, found)


def window_parts(pid):
    app = application(pid)
    if app is None:
        return None
    found = {"fields": [], "table": None}
    walk(app, found)
    return found


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return ""


def one_line(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


def query(pid):
    parts = window_parts(pid)
    if parts is None or parts["table"] is None:
        print("no window")
        return
    for field in parts["fields"]:
        print("field\t" + one_line(field.name) + "\t" + one_line(labelled_by(field)))
    table = parts["table"].queryTable()
    print("table\t" + one_line(parts["table"].name) + "\t" + str(table.nRows))
    for row in range(table.nRows):
        cells = [table.getAccessibleAt(row, column) for column in range(table.nColumns)]
        print("row\t" + "\t".join(one_line(cell.name if cell else "") for cell in cells))


def select(pid, row):
    parts = window_parts(pid)
    print("selected" if parts and parts["table"] and
          parts["table"].queryTable().addRowSelection(row) else "not selected")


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


if __name__ == "__main__":
    if sys.argv[1] == "listen":
        pyatspi.Registry.registerEventListener(heard, *EVENTS)
        print("listening", flush=True)
        pyatspi.Registry.start()
    elif sys.argv[1] == "query":
        query(int(sys.argv[2]))
    elif sys.argv[1] == "select":
        select(int(sys.argv[2]), int(sys.argv[3]))
    elif sys.argv[1] == "genre":
        genre(int(sys.argv[2]))
    elif sys.argv[1] == "choice":
        choice(int(sys.argv[2]), sys.argv[3])
