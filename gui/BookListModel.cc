#include "gui/BookListModel.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace {

constexpr int columns = 4;

// The texts of all rows in one block; row r's column c runs from offsets[4r + c] to the next
// offset. A row costs its bytes and four offsets.
struct BookRows {
    GObject parent;
    // Grown with realloc, which moves a large block by remapping its pages instead of copying
    // them, so the rows are packed in one pass over the books.
    char* texts;
    std::size_t textSize;
    std::size_t textCapacity;
    std::vector<std::size_t>* offsets;
    gint stamp;
};
struct BookRowsClass {
    GObjectClass parent;
};

void book_rows_model_init(GtkTreeModelIface* iface);

G_DEFINE_TYPE_WITH_CODE(BookRows, book_rows, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, book_rows_model_init))

BookRows* rowsOf(GtkTreeModel* model) {
    return reinterpret_cast<BookRows*>(model);
}

std::size_t rowCount(const BookRows* self) {
    return self->offsets->size() / columns;
}

bool setIter(BookRows* self, GtkTreeIter* iter, std::size_t row) {
    if (row >= rowCount(self)) {
        iter->stamp = 0;
        return false;
    }
    iter->stamp = self->stamp;
    iter->user_data = GSIZE_TO_POINTER(row);
    return true;
}

std::size_t rowOf(GtkTreeIter* iter) {
    return GPOINTER_TO_SIZE(iter->user_data);
}

// Room for at least extra more bytes of text; throws std::bad_alloc, leaving the rows whole.
void reserveText(BookRows* self, std::size_t extra) {
    if (extra <= self->textCapacity - self->textSize)
        return;
    if (extra > std::numeric_limits<std::size_t>::max() / 2 - self->textSize)
        throw std::bad_alloc();
    const std::size_t capacity = std::max(2 * self->textCapacity, self->textSize + extra);
    void* texts = std::realloc(self->texts, capacity);
    if (!texts)
        throw std::bad_alloc();
    self->texts = static_cast<char*>(texts);
    self->textCapacity = capacity;
}

void appendBook(BookRows* self, const Book& book) {
    const auto& keys = Book::keys();
    std::array<const std::string*, columns> values;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < columns; ++i) {
        values[i] = &book.at(keys[i]);
        bytes += values[i]->size();
    }
    reserveText(self, bytes);
    // Room for the row's offsets first too, growing as push_back would, so that nothing
    // below throws and a failure leaves no half row.
    std::vector<std::size_t>& offsets = *self->offsets;
    if (offsets.capacity() - offsets.size() < columns)
        offsets.reserve(std::max(2 * offsets.capacity(), offsets.size() + columns));
    for (const std::string* value : values) {
        self->offsets->push_back(self->textSize);
        if (!value->empty())
            std::memcpy(self->texts + self->textSize, value->data(), value->size());
        self->textSize += value->size();
    }
}

std::string_view rowText(const BookRows* self, std::size_t row, int column) {
    const std::size_t at = row * columns + static_cast<std::size_t>(column);
    const std::size_t start = (*self->offsets)[at];
    const std::size_t end =
        at + 1 < self->offsets->size() ? (*self->offsets)[at + 1] : self->textSize;
    return std::string_view(self->texts + start, end - start);
}

GtkTreeModelFlags getFlags(GtkTreeModel*) {
    return static_cast<GtkTreeModelFlags>(GTK_TREE_MODEL_LIST_ONLY | GTK_TREE_MODEL_ITERS_PERSIST);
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
    const auto text = rowText(rowsOf(model), rowOf(iter), column);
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
    return iter ? 0 : static_cast<gint>(rowCount(rowsOf(model)));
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
    BookRows* self = reinterpret_cast<BookRows*>(object);
    std::free(self->texts);
    delete self->offsets;
    G_OBJECT_CLASS(book_rows_parent_class)->finalize(object);
}

void book_rows_init(BookRows* self) {
    self->texts = nullptr;
    self->textSize = 0;
    self->textCapacity = 0;
    self->offsets = new std::vector<std::size_t>;
    self->stamp = g_random_int() | 1;
}

void book_rows_class_init(BookRowsClass* type) {
    G_OBJECT_CLASS(type)->finalize = bookRowsFinalize;
}

BookRows* rowsOf(const Glib::RefPtr<Gtk::TreeModel>& model) {
    if (!model || !G_TYPE_CHECK_INSTANCE_TYPE(model->gobj(), book_rows_get_type()))
        return nullptr;
    return rowsOf(model->gobj());
}

} // namespace

Glib::RefPtr<Gtk::TreeModel> BookListModel::create(const BookSet& books) {
    BookRows* self = static_cast<BookRows*>(g_object_new(book_rows_get_type(), nullptr));
    // Owned from here on, so that a failure below lets the rows go.
    auto model = Glib::wrap(GTK_TREE_MODEL(self));
    self->offsets->reserve(books.size() * columns);
    for (const Book& book : books)
        appendBook(self, book);
    // What the doubling left over goes back; a large block shrinks in place.
    if (self->textSize < self->textCapacity) {
        if (void* texts = std::realloc(self->texts, std::max<std::size_t>(self->textSize, 1))) {
            self->texts = static_cast<char*>(texts);
            self->textCapacity = std::max<std::size_t>(self->textSize, 1);
        }
    }
    return model;
}

void BookListModel::append(const Glib::RefPtr<Gtk::TreeModel>& model, const Book& book) {
    BookRows* self = rowsOf(model);
    if (!self)
        return;
    appendBook(self, book);
    GtkTreeIter iter;
    setIter(self, &iter, rowCount(self) - 1);
    GtkTreePath* path = getPath(model->gobj(), &iter);
    gtk_tree_model_row_inserted(model->gobj(), path, &iter);
    gtk_tree_path_free(path);
}

std::string_view BookListModel::text(GtkTreeModel* model, GtkTreeIter* row, int column) {
    if (!G_TYPE_CHECK_INSTANCE_TYPE(model, book_rows_get_type()) || column < 0 || column >= columns)
        return {};
    BookRows* self = rowsOf(model);
    if (row->stamp != self->stamp || rowOf(row) >= rowCount(self))
        return {};
    return rowText(self, rowOf(row), column);
}

std::size_t BookListModel::size(const Glib::RefPtr<Gtk::TreeModel>& model) {
    BookRows* self = rowsOf(model);
    return self ? rowCount(self) : 0;
}
