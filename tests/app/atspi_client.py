#!/usr/bin/python3
# A client on the accessibility bus for the program tests, the way a screen reader is one.
#   atspi_client.py listen           subscribes to what a screen reader follows, prints
#                                    "listening" and runs until it is ended
#   atspi_client.py query PID        prints what the program's window tells assistive
#                                    technology: each text field's name and labelled-by
#                                    target, the list's name, row count and cell texts
#   atspi_client.py select PID ROW   selects a row of the list, as a screen reader user can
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


if __name__ == "__main__":
    if sys.argv[1] == "listen":
        pyatspi.Registry.registerEventListener(heard, *EVENTS)
        print("listening", flush=True)
        pyatspi.Registry.start()
    elif sys.argv[1] == "query":
        query(int(sys.argv[2]))
    elif sys.argv[1] == "select":
        select(int(sys.argv[2]), int(sys.argv[3]))
