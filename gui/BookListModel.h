#pragma once

#include <cstddef>
#include <string_view>

#include <glibmm/refptr.h>
#include <gtkmm/treemodel.h>

#include "core/Book.h"
#include "core/BookSet.h"

// The list's rows as the toolkit reads them: a read-only copy of the books it shows, their
// texts packed one after another in one block, read by the list as it draws. A refill makes
// a new model whole, so the list takes it in at once instead of row by row. Four text columns
// in book order; every text comes back with its exact bytes.
class BookListModel {
public:
    static Glib::RefPtr<Gtk::TreeModel> create(const BookSet& books);
    // Appends one row and announces it.
    static void append(const Glib::RefPtr<Gtk::TreeModel>& model, const Book& book);
    // A row's text without a copy, valid while the model lives; empty for any other model.
    static std::string_view text(GtkTreeModel* model, GtkTreeIter* row, int column);
    // How many rows a model of this kind holds.
    static std::size_t size(const Glib::RefPtr<Gtk::TreeModel>& model);
};
