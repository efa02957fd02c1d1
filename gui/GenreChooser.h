#pragma once

#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/treemodel.h>

#include "core/GenreSet.h"

namespace Gtk {
class Entry;
class MenuButton;
class Popover;
class ScrolledWindow;
class TreePath;
class TreeView;
class TreeViewColumn;
} // namespace Gtk

// The genre field with its choices: an entry, and beside it a button that opens the choices
// as a list in a popover. The list draws only the choices in view, so that filling, refilling
// and opening cost about the same with thousands of genres as with a handful; a menu builds an
// item for every choice and cannot be taller than a window may be.
class GenreChooser : public Gtk::Box {
public:
    GenreChooser();

    Gtk::Entry& entry();
    // Replaces the choices. Each shows its text repaired where it is not UTF-8 and keeps its
    // exact bytes. The button is off until there are choices.
    void setChoices(GenreSet genres);
    // The choices as the list shows them: the shown text in column 0, the exact bytes in 1.
    Glib::RefPtr<Gtk::TreeModel> choices() const;
    // Chooses a choice by its place, as a click on it in the list does.
    void choose(int index);
    // A choice was made; its exact bytes come with it.
    sigc::signal<void, const std::string&>& signalChosen();

private:
    // The list lets go of its choices.
    void letGo();
    // Shows the choices in a new list, when the popover opens after they changed: the list
    // costs in proportion to the choices, and most refills are never looked at.
    void showChoices();
    void onRowActivated(const Gtk::TreePath& path, Gtk::TreeViewColumn* column);

    Gtk::Entry* field;
    Gtk::MenuButton* button;
    Gtk::Popover* popover;
    Gtk::ScrolledWindow* scroller;
    Gtk::TreeView* list;
    Glib::RefPtr<Gtk::TreeModel> model;
    // Whether the list shows other choices than model.
    bool listStale;
    GenreSet shownGenres;
    sigc::signal<void, const std::string&> chosen;
};
