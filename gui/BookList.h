#pragma once

#include <array>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/tooltip.h>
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
// fixed widths that share the list's width: each as wide as its title and its widest texts
// while they all fit, otherwise cut to its share (the book's the largest), its texts ending in
// an ellipsis and each row's whole values in its tooltip. A column the user dragged keeps its
// width from view to view. An empty list says so in a line of its own, drawn in the list and
// given to assistive technology as the list's description. It asks for little height, so that
// the window may be small, and for all the height it can get, so that a taller window's extra
// height goes to the list alone.
class BookList : public Gtk::ScrolledWindow {
public:
    // An empty list with its columns sized from their titles.
    BookList();
    ~BookList() override;

    // Shows exactly these books, with nothing selected.
    void showBooks(const BookSet& books);
    // Appends the book's row to the list shown, after the others, whatever its title; the
    // columns make room for its texts.
    void addBook(const Book& book);
    // Selects the row of the book with this title, as a click would, and scrolls it into
    // view; nothing when the list shows no such book.
    void selectBook(const std::string& title);
    // The height the list asks for at first, when the window takes its natural size: the
    // rest of its natural height is there only to draw a taller window's extra height.
    int firstHeight() const;
    // The line shown while the list is empty.
    void setEmptyText(const Glib::ustring& text);
    // A row was selected: its four texts in book order, with their exact bytes.
    using Selected = sigc::signal<void, const std::array<std::string, 4>&>;
    Selected signalSelected();

protected:
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    // Measures the width each column wants: its header title's and its widest texts'.
    void measureColumns(Gtk::TreeView& view);
    // Gives the columns their widths from the list's width.
    void shareWidth();
    // Notes the width of each column that the user dragged in the list shown.
    void noteDraggedWidths();
    // The whole values of the row under the pointer, as the row's tooltip.
    bool onQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip,
                        Gtk::TreeView* view);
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
    // The width each column wants, the width last given to it, and the width the user dragged
    // it to (0 while the user has not).
    std::array<int, 4> wanted{};
    std::array<int, 4> titleWidths{};
    std::array<int, 4> given{};
    std::array<int, 4> dragged{};
    // While a refill runs, the selection that GTK moves as rows go is not the user's.
    bool refilling = false;
    Selected selected;
    Glib::ustring emptyText;
};

}  // namespace folianto
