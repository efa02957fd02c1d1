#pragma once

#include <string>

#include <glibmm/extraclassinit.h>
#include <glibmm/refptr.h>
#include <gtkmm/combobox.h>
#include <gtkmm/treemodel.h>

#include "core/GenreSet.h"

namespace Gtk {
class Entry;
class TreeView;
} // namespace Gtk

namespace folianto {

// The genre field: GTK's GtkComboBox with an editable entry, so that the keyboard and
// assistive technology meet an ordinary combo box. Alt+Down and F4 in the field open the
// choices, the arrow keys move among them, Enter or a click chooses one and Escape closes them.
// The choices open as a list of rows of one height rather than as a menu. The list draws only
// the rows in view, where a menu builds an item for every choice. So opening the choices and
// replacing them cost about the same with thousands of genres as with a handful. To
// assistive technology the combo box says whether its list is open (expandable, expanded), and
// the list is a list of items, one per choice, with the choice's text.
class GenreChooser : public Glib::ExtraClassInit, public Gtk::ComboBox {
public:
    GenreChooser();
    ~GenreChooser() override;

    Gtk::Entry& entry();
    // Replaces the choices. Each shows its text repaired where it is not UTF-8 and keeps its
    // exact bytes. The drop-down button is off while there are none.
    void setChoices(GenreSet genres);
    // The choices as the list shows them: the shown text in column 0, the exact bytes in 1.
    Glib::RefPtr<Gtk::TreeModel> choices() const;
    // The list in which the choices open, once the combo box shows them as a list (GTK
    // makes it when the combo box takes its style); null before.
    Gtk::TreeView* choiceList();
    // Chooses a choice by its place, as a click on it in the list does.
    void choose(int index);
    // A choice was made; its exact bytes come with it.
    sigc::signal<void, const std::string&>& signalChosen();

private:
    // The drop-down button beside the field says what it opens, and takes no keyboard focus:
    // Tab goes from the field to the next one; Alt+Down, F4 and the mouse open the choices.
    void describeButton();
    // Gives the list its rows of one height once GTK has made it, and the choices.
    void onStyleUpdated();
    // Hands the choices to the combo box, unless it has them.
    void showChoices();
    // Lets the list count its rows' height.
    void prepareList();
    // The text the field takes for a chosen row: the row's shown text.
    Glib::ustring onFormatEntryText(const Gtk::TreeModel::Path& path);
    void onChanged();
    // The field's key of windowKeys, F4, opens the choices, as GTK's Alt+Down does.
    bool onFieldKey(GdkEventKey* event);

    // The text cell that GTK made for the combo box, out of use but still known to it.
    GtkCellRenderer* toolkitCell;
    Glib::RefPtr<Gtk::TreeModel> model;
    // Whether the combo box has taken its style, and so shows the choices as a list; until
    // then it holds no model.
    bool styled;
    GenreSet shownGenres;
    sigc::signal<void, const std::string&> chosen;
};

}  // namespace folianto
