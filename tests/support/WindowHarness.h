#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Book.h"
#include "core/Controller.h"
#include "gui/GtkGui.h"
#include "tests/support/CatalogueFile.h"
#include "tests/support/DialogAnswerer.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WorkingDirectory.h"

namespace Gtk {
class Entry;
class TreeView;
} // namespace Gtk

namespace folianto {

class GenreChooser;


// Runs the GTK main loop until no event is pending.
void drainEvents();
// Handles what events are pending, or sleeps 5 ms when there are none: waitUntil's pause for a
// condition that the window's main loop brings about.
void runMainLoop();
// Another program adds a book to the catalogue in the current directory, as a second window
// does: its own database, in a process of its own.
void addElsewhere(const Book& book);

// The window in the test's process, on a real controller and the catalogue books.txt in a fresh
// directory (the current one while the test runs), found back through its widget tree as a user sees
// it. Every message box is answered and noted. The process needs an X display: the test main
// (tests/gui/toolkit_test_main.cc) starts a private Xvfb.
class WindowHarness : public ::testing::Test, protected CatalogueFile {
protected:
    using Texts = std::vector<std::string>;

    // The window as the program opens it: built, attached, shown.
    void open();
    // Built and handed to the controller, not shown.
    void attach();
    // Built only; the fields and the genre chooser are found.
    void build();
    // Clicks the button with this label and drains the events it brings.
    void click(const std::string& label);
    // Puts the four texts into the fields, as typed.
    void type(const Texts& texts);
    Texts typed() const;
    // The list as it is now: a refill may show the rows in a new one.
    Gtk::TreeView* list() const;
    // The rows of the list, each as its four texts separated by '|'.
    Texts rows() const;
    Texts genreChoices() const;
    // What the list of the genre choices shows, opened as the combo box opens it.
    Texts shownChoices(bool leaveOpen = false);

    WorkingDirectory cwd{dir.path()};
    std::unique_ptr<Controller> controller;
    std::unique_ptr<GtkGui> window;
    std::vector<Gtk::Entry*> fields;
    GenreChooser* combo = nullptr;
    DialogAnswerer dialogs;
};

}  // namespace folianto
