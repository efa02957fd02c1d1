/*
 * Keeps books as packed rows and presents them to GTK as a flat, read-only tree model of text
 * columns. GTK reaches the rows through the interface functions, which turn an iterator into a
 * position and look the text up in PackedRows. The functions in bookListModel create a model,
 * change its rows and announce each later change by a signal, so that the views follow. An
 * iterator is valid while its stamp is the model's and its position lies within the rows. The rows
 * change first and are announced after, because an announcement reads the model as it then stands.
 */
#include "gui/BookListModel.h"

#include <gtk/gtk.h>

#include "core/PackedRows.h"

namespace folianto {

namespace {

constexpr int columns = PackedRows::columns;

// The rows as a GtkTreeModel that GTK reads: a row's GtkTreeIter is its position.
struct BookRows {
    // Must stay the first member: GObject and the casts below take a pointer to the instance as a
    // pointer to its parent.
    GObject parent;
    PackedRows* rows;
    // Marks the iterators made by this model; an iterator with stamp 0 points to no row.
    gint stamp;
};
struct BookRowsClass {
    GObjectClass parent;
};

void book_rows_model_init(GtkTreeModelIface* iface);

// Defines book_rows_get_type and book_rows_parent_class, and expects book_rows_init and
// book_rows_class_init under exactly these names.
G_DEFINE_TYPE_WITH_CODE(BookRows, book_rows, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, book_rows_model_init))

BookRows* rowsOf(GtkTreeModel* model) {
    return reinterpret_cast<BookRows*>(model);
}

BookRows* rowsOf(const Glib::RefPtr<Gtk::TreeModel>& model) {
    // A null model or one of another type gives null, which the callers answer with false, 0 or an
    // empty result.
    if (!model || !G_TYPE_CHECK_INSTANCE_TYPE(model->gobj(), book_rows_get_type()))
        return nullptr;
    return rowsOf(model->gobj());
}

// The one bounds check for the functions that move an iterator. With 3 rows, iterNext at position
// 2 asks for 3, gets false and a cleared stamp, and the walk ends.
bool setIter(BookRows* self, GtkTreeIter* iter, std::size_t row) {
    if (row >= self->rows->size()) {
        iter->stamp = 0;
        return false;
    }
    iter->stamp = self->stamp;
    iter->user_data = GSIZE_TO_POINTER(row);
    return true;
}

// The position is stored in the pointer itself, so an iterator owns nothing and can be copied
// freely. The stamp is not checked here.
std::size_t rowOf(GtkTreeIter* iter) {
    return GPOINTER_TO_SIZE(iter->user_data);
}

GtkTreeModelFlags getFlags(GtkTreeModel*) {
    // Not GTK_TREE_MODEL_ITERS_PERSIST: a refill can give a position to another row.
    return GTK_TREE_MODEL_LIST_ONLY;
}

gint getNColumns(GtkTreeModel*) {
    return columns;
}

GType getColumnType(GtkTreeModel*, gint) {
    return G_TYPE_STRING;
}

gboolean getIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
    if (gtk_tree_path_get_depth(path) != 1)
        return FALSE;
    const gint index = gtk_tree_path_get_indices(path)[0];
    return index >= 0 && setIter(rowsOf(model), iter, static_cast<std::size_t>(index));
}

GtkTreePath* getPath(GtkTreeModel*, GtkTreeIter* iter) {
    return gtk_tree_path_new_from_indices(static_cast<gint>(rowOf(iter)), -1);
}

void getValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
    g_value_init(value, G_TYPE_STRING);
    // An empty text may have no data pointer, for which g_strndup would give null; the value gets
    // an empty string instead. Either copy then belongs to the value, which frees it.
    const auto text = rowsOf(model)->rows->text(rowOf(iter), column);
    // Exact bytes, which need not be UTF-8: a string value does not check them.
    g_value_take_string(value, text.empty() ? g_strdup("") : g_strndup(text.data(), text.size()));
}

gboolean iterNext(GtkTreeModel* model, GtkTreeIter* iter) {
    return setIter(rowsOf(model), iter, rowOf(iter) + 1);
}

gboolean iterPrevious(GtkTreeModel* model, GtkTreeIter* iter) {
    const std::size_t row = rowOf(iter);
    if (row == 0) {
        iter->stamp = 0;
        return FALSE;
    }
    return setIter(rowsOf(model), iter, row - 1);
}

gboolean iterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
    if (parent) {
        iter->stamp = 0;
        return FALSE;
    }
    return setIter(rowsOf(model), iter, 0);
}

gboolean iterHasChild(GtkTreeModel*, GtkTreeIter*) {
    return FALSE;
}

gint iterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
    // A null iterator asks for the top level, which holds all the rows; a row itself has no
    // children.
    return iter ? 0 : static_cast<gint>(rowsOf(model)->rows->size());
}

gboolean iterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
    if (parent || n < 0) {
        iter->stamp = 0;
        return FALSE;
    }
    return setIter(rowsOf(model), iter, static_cast<std::size_t>(n));
}

gboolean iterParent(GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*) {
    iter->stamp = 0;
    return FALSE;
}

void book_rows_model_init(GtkTreeModelIface* iface) {
    iface->get_flags = getFlags;
    iface->get_n_columns = getNColumns;
    iface->get_column_type = getColumnType;
    iface->get_iter = getIter;
    iface->get_path = getPath;
    iface->get_value = getValue;
    iface->iter_next = iterNext;
    iface->iter_previous = iterPrevious;
    iface->iter_children = iterChildren;
    iface->iter_has_child = iterHasChild;
    iface->iter_n_children = iterNChildren;
    iface->iter_nth_child = iterNthChild;
    iface->iter_parent = iterParent;
}

void bookRowsFinalize(GObject* object) {
    // GObject allocates the instance without running C++ constructors or destructors, so the rows
    // are made in book_rows_init and deleted here, before the parent class finalizes its part.
    delete reinterpret_cast<BookRows*>(object)->rows;
    G_OBJECT_CLASS(book_rows_parent_class)->finalize(object);
}

void book_rows_init(BookRows* self) {
    self->rows = new PackedRows;
    // Setting the lowest bit keeps the stamp from being 0: a random 6 becomes 7, a random 0
    // becomes 1. A cleared iterator therefore never matches.
    self->stamp = g_random_int() | 1;
}

void book_rows_class_init(BookRowsClass* type) {
    G_OBJECT_CLASS(type)->finalize = bookRowsFinalize;
}

void announce(GtkTreeModel* model, PackedRows::Change change, std::size_t row) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(row), -1);
    // A removed row has no iterator any more, so its former position is all that is told. The
    // other changes need the row to be present already, or setIter would clear the iterator.
    if (change == PackedRows::Change::removed) {
        gtk_tree_model_row_deleted(model, path);
    } else {
        GtkTreeIter iter;
        setIter(rowsOf(model), &iter, row);
        if (change == PackedRows::Change::inserted)
            gtk_tree_model_row_inserted(model, path, &iter);
        else
            gtk_tree_model_row_changed(model, path, &iter);
    }
    gtk_tree_path_free(path);
}

} // namespace

namespace bookListModel {

Glib::RefPtr<Gtk::TreeModel> create(const BookSet& books, const Meanwhile& meanwhile) {
    BookRows* self = static_cast<BookRows*>(g_object_new(book_rows_get_type(), nullptr));
    // Owned from here on, so that a failure below lets the rows go.
    auto model = Glib::wrap(GTK_TREE_MODEL(self));
    // Rows taken in here are not announced, so a view made by the callback has to read them from
    // the model itself.
    self->rows->assign(books, [&] {
        if (meanwhile)
            meanwhile(model);
    });
    return model;
}

Glib::RefPtr<Gtk::TreeModel> create(const std::vector<Book>& rows) {
    BookRows* self = static_cast<BookRows*>(g_object_new(book_rows_get_type(), nullptr));
    auto model = Glib::wrap(GTK_TREE_MODEL(self));
    // Nothing watches the model yet: the rows go in unannounced.
    for (const Book& row : rows)
        self->rows->append(row);
    return model;
}

// False also when the model is not of this type, so the caller must then show the books another
// way. BookList passes an eighth of the rows, at most 100, as the limit: 80 rows give 10, and
// fewer than 8 give 0.
bool update(const Glib::RefPtr<Gtk::TreeModel>& model, const BookSet& books, std::size_t limit) {
    BookRows* self = rowsOf(model);
    GtkTreeModel* tree = model ? model->gobj() : nullptr;
    return self && self->rows->update(books, limit, [tree](PackedRows::Change change,
                                                           std::size_t row) {
        announce(tree, change, row);
    });
}

void append(const Glib::RefPtr<Gtk::TreeModel>& model, const Book& book) {
    BookRows* self = rowsOf(model);
    if (!self)
        return;
    self->rows->append(book);
    // The size already counts the new row, so its position is one less.
    announce(model->gobj(), PackedRows::Change::inserted, self->rows->size() - 1);
}

std::string_view text(GtkTreeModel* model, GtkTreeIter* row, int column) {
    if (!G_TYPE_CHECK_INSTANCE_TYPE(model, book_rows_get_type()) || column < 0 || column >= columns)
        return {};
    BookRows* self = rowsOf(model);
    // An iterator kept from another model, or one past the end after rows have gone, gives an
    // empty text. The result is a view, to be copied if it must outlast a change of the rows.
    if (row->stamp != self->stamp || rowOf(row) >= self->rows->size())
        return {};
    return self->rows->text(rowOf(row), column);
}

std::size_t size(const Glib::RefPtr<Gtk::TreeModel>& model) {
    BookRows* self = rowsOf(model);
    return self ? self->rows->size() : 0;
}

std::vector<std::string_view> longest(const Glib::RefPtr<Gtk::TreeModel>& model, int column,
                                      std::size_t count) {
    std::vector<std::string_view> texts;
    if (BookRows* self = rowsOf(model))
        for (std::size_t row : self->rows->longest(column, count))
            texts.push_back(self->rows->text(row, column));
    return texts;
}

} // namespace bookListModel

}  // namespace folianto
