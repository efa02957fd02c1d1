#pragma once

#include <array>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treeselection.h>

#include "core/Book.h"
#include "core/BookSet.h"

namespace Gtk {
class TreeView;
} // namespace Gtk

namespace folianto {

// The window's list of books: a scrolled window holding the GtkTreeView shown, with a second
// one kept aside. A refill that changes a few rows changes them in place. One that changes
// many shows a new tree view, or the one aside when that is a few rows away. Columns have
// fixed widths, sized once from the header titles and the widest texts, then kept from view
// to view as the user drags them. A column sized from its texts takes at most half the list's
// width. An empty list says so in a line of its own, drawn in the list and given to assistive
// technology as the list's description.
class BookList : public Gtk::ScrolledWindow {
public:
    // An empty list with its columns sized from their titles.
    BookList();
    ~BookList() override;

    // Shows exactly these books, with nothing selected.
    void showBooks(const BookSet& books);
    // Appends one row to the list shown.
    void addBook(const Book& book);
    // The line shown while the list is empty.
    void setEmptyText(const Glib::ustring& text);
    // A row was selected: its four texts in book order, with their exact bytes.
    using Selected = sigc::signal<void, const std::array<std::string, 4>&>;
    Selected signalSelected();

private:
    // Fixes the list's column widths from the header titles and from the widest texts of its
    // rows, if any.
    void sizeColumns(Gtk::TreeView& view);
    // A list over the model, with the column widths of the present one.
    Gtk::TreeView* newList(const Glib::RefPtr<Gtk::TreeModel>& model);
    // Gives the list the column widths of the present one, which the user may have dragged.
    void takeColumnWidths(Gtk::TreeView& list) const;
    // Shows the list in place of the present one, which goes aside.
    void showList(Gtk::TreeView* list);
    void dropSpareList();
    void onSelectionChanged();
    void fill(const BookSet& books);
    // Draws the line of an empty list below the column headers.
    bool drawEmptyText(const Cairo::RefPtr<Cairo::Context>& cairo, Gtk::TreeView* view);
    // Gives the line to assistive technology while the list is empty, and nothing otherwise.
    void describeEmptiness();

    // The rows the list shows (bookListModel).
    Glib::RefPtr<Gtk::TreeModel> listModel;
    Glib::RefPtr<Gtk::TreeSelection> selection;
    Gtk::TreeView* treeView = nullptr;
    // The list shown before the present one, with its rows, in no container.
    Gtk::TreeView* spareList = nullptr;
    bool columnsSizedFromBooks = false;
    Selected selected;
    Glib::ustring emptyText;
};

}  // namespace folianto
