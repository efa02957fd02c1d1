#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/treemodel.h>

#include "core/Book.h"
#include "core/BookSet.h"

namespace folianto {

// The list's rows as GTK's GtkTreeView reads them (a GtkTreeModel): a copy of the books it shows
// (PackedRows), read by the list as it draws. A refill that changes many rows makes a new model
// whole, so the list takes it in at once instead of row by row; one that changes a few changes just
// those rows. Four text columns in book order; every text comes back with its exact bytes.
namespace bookListModel {

using Meanwhile = std::function<void(const Glib::RefPtr<Gtk::TreeModel>& model)>;
// A model of these books. While their texts are packed, meanwhile runs with the model,
// its rows counted already: a list can take it in then.
Glib::RefPtr<Gtk::TreeModel> create(const BookSet& books, const Meanwhile& meanwhile = nullptr);
// A model of these rows, in the order given (not that of their titles).
Glib::RefPtr<Gtk::TreeModel> create(const std::vector<Book>& rows);
// Makes the rows exactly these books, announcing each row that goes, comes or changes
// once the rows are as it leaves them. When more than limit rows would change, or the rows
// are not in title order (append), changes nothing and returns false.
bool update(const Glib::RefPtr<Gtk::TreeModel>& model, const BookSet& books, std::size_t limit);
// Appends one row and announces it.
void append(const Glib::RefPtr<Gtk::TreeModel>& model, const Book& book);
// A row's text without a copy, valid while the model lives; empty for any other model.
std::string_view text(GtkTreeModel* model, GtkTreeIter* row, int column);
// The longest texts of a column, at most count of them, longest first.
std::vector<std::string_view> longest(const Glib::RefPtr<Gtk::TreeModel>& model, int column,
                                      std::size_t count);
// How many rows a model of this kind holds.
std::size_t size(const Glib::RefPtr<Gtk::TreeModel>& model);

} // namespace bookListModel

}  // namespace folianto
