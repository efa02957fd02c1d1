#include "gui/BookList.h"

#include <algorithm>
#include <string_view>

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/treeview.h>
#include <pangomm/layout.h>

#include "core/DisplayText.h"
#include "gui/BookListModel.h"

namespace folianto {

namespace {

// How many of a column's longest texts are measured to size it.
constexpr std::size_t measuredTexts = 8;
// A column sized from its texts grows no wider than half the list, so that the other columns
// stay in view; the user can drag it wider. Only the start of a text is measured, so a huge
// value costs no more than a long one.
constexpr std::size_t measuredBytes = 256;
// The list's width before it is first shown: its least.
constexpr int leastWidth = 500;
// Room around the line of an empty list.
constexpr int emptyTextMargin = 12;
// Room beside the text: the cell's padding and the column's own margin.
constexpr int columnMargin = 16;

// How many rows of a list of this many may change in place at a refill; more go into a new
// list. Each change in place costs the list and assistive technology a little, whereas a new
// list costs in proportion to its rows.
std::size_t changesInPlace(std::size_t rows) {
    return std::min<std::size_t>(100, rows / 8);
}

// Gives a cell of the list its text for the row being drawn; the column's number comes as
// the data.
void drawCell(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* row,
              gpointer column) {
    const std::string text = drawnText(bookListModel::text(model, row, GPOINTER_TO_INT(column)));
    g_object_set(cell, "text", text.c_str(), nullptr);
}

// The pixel width of a text as the list draws it (drawnText): texts that are not UTF-8 are
// measured in their repaired form, and on one line.
int textWidth(const Glib::RefPtr<Pango::Layout>& layout, std::string_view text) {
    layout->set_text(drawnText(text.substr(0, measuredBytes)));
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    return width;
}

} // namespace

BookList::BookList() {
    listModel = bookListModel::create(BookSet());
    treeView = newList(listModel);
    sizeColumns(*treeView);
    add(*treeView);
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    // A scrolled window does not pass its child's size request on.
    set_min_content_width(500);
    set_min_content_height(200);
}

BookList::~BookList() {
    // Without its rows the list goes without a word per cell to assistive technology.
    treeView->unset_model();
    dropSpareList();
    selection.reset();
    listModel.reset();
}

BookList::Selected BookList::signalSelected() {
    return selected;
}

Gtk::TreeView* BookList::newList(const Glib::RefPtr<Gtk::TreeModel>& model) {
    auto view = Gtk::manage(new Gtk::TreeView);
    // The model comes first: a list that assistive technology has not seen yet takes its
    // rows without announcing each cell.
    view->set_model(model);
    // Rows of one height and columns of fixed widths spare the list from measuring every
    // row after each refill; the user can still drag a column wider. Each cell draws its text
    // straight from the rows' block.
    int index = 0;
    for (const char* title : {N_("Book"), N_("Author"), N_("Genre"), N_("Misc")}) {
        auto column = Gtk::manage(new Gtk::TreeViewColumn(_(title)));
        auto cell = Gtk::manage(new Gtk::CellRendererText);
        column->pack_start(*cell, true);
        gtk_tree_view_column_set_cell_data_func(column->gobj(), GTK_CELL_RENDERER(cell->gobj()),
                                                drawCell, GINT_TO_POINTER(index), nullptr);
        column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        column->set_resizable(true);
        view->append_column(*column);
        ++index;
    }
    takeColumnWidths(*view);
    view->set_fixed_height_mode(true);
    view->set_size_request(500, 200);
    view->get_accessible()->set_name(_("books"));
    view->signal_draw().connect(
        sigc::bind(sigc::mem_fun(*this, &BookList::drawEmptyText), view), true);
    selection = view->get_selection();
    selection->signal_changed().connect(sigc::mem_fun(*this, &BookList::onSelectionChanged));
    return view;
}

void BookList::showBooks(const BookSet& books) {
    fill(books);
    describeEmptiness();
}

void BookList::fill(const BookSet& books) {
    // A refill starts with nothing selected, as a new list would.
    selection->unselect_all();
    // A few rows to change (a book added, deleted or taken in from another program's save)
    // change in place, each announced on its own. The list keeps its rows, its place and its
    // focus, and assistive technology hears of those rows only.
    if (bookListModel::update(listModel, books, changesInPlace(bookListModel::size(listModel))))
        return;
    // The list shown before the last new one waits aside: after a search, the whole catalogue
    // is mostly a few rows from what that list shows.
    if (spareList) {
        auto spareModel = spareList->get_model();
        if (bookListModel::update(spareModel, books,
                                  changesInPlace(bookListModel::size(spareModel)))) {
            Gtk::TreeView* shown = spareList;
            spareList = nullptr;
            takeColumnWidths(*shown);
            showList(shown);
            return;
        }
    }
    // Otherwise the rows go into a new model, shown by a new GtkTreeView. That view takes them in
    // at once instead of row by row, while the model packs their texts. The model answers assistive
    // technology for its rows, the rows in view and the selection, without a word per cell.
    Gtk::TreeView* view = nullptr;
    Glib::RefPtr<Gtk::TreeModel> model;
    try {
        model =
            bookListModel::create(books, [this, &view](const Glib::RefPtr<Gtk::TreeModel>& rows) {
                view = newList(rows);
            });
    } catch (...) {
        // The new list is in no container yet; the one shown stays.
        delete view;
        throw;
    }
    if (!columnsSizedFromBooks)
        sizeColumns(*view);
    showList(view);
}

void BookList::addBook(const Book& book) {
    bookListModel::append(listModel, book);
    describeEmptiness();
}

void BookList::setEmptyText(const Glib::ustring& text) {
    if (text == emptyText)
        return;
    emptyText = text;
    describeEmptiness();
    treeView->queue_draw();
}

void BookList::describeEmptiness() {
    const bool empty = bookListModel::size(listModel) == 0;
    treeView->get_accessible()->set_description(empty ? emptyText : Glib::ustring());
}

bool BookList::drawEmptyText(const Cairo::RefPtr<Cairo::Context>& cairo, Gtk::TreeView* view) {
    if (emptyText.empty() || bookListModel::size(view->get_model()) != 0)
        return false;
    auto layout = view->create_pango_layout(emptyText);
    const int width = view->get_allocated_width() - 2 * emptyTextMargin;
    if (width <= 0)
        return false;
    layout->set_width(width * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    layout->set_alignment(Pango::ALIGN_CENTER);
    // Below the column headers, where the rows would be.
    int x = 0, top = 0;
    view->convert_bin_window_to_widget_coords(0, 0, x, top);
    auto style = view->get_style_context();
    style->context_save();
    style->add_class("dim-label");
    style->render_layout(cairo, emptyTextMargin, top + emptyTextMargin, layout);
    style->context_restore();
    return false;
}

void BookList::takeColumnWidths(Gtk::TreeView& list) const {
    if (!treeView)
        return;
    const auto present = treeView->get_columns();
    const auto columns = list.get_columns();
    for (std::size_t i = 0; i < columns.size() && i < present.size(); ++i)
        columns[i]->set_fixed_width(present[i]->get_fixed_width());
}

void BookList::showList(Gtk::TreeView* list) {
    const bool focused = treeView->has_focus();
    remove();
    // The list shown goes aside. The one aside before lets go of its rows before it goes, so
    // that it tells assistive technology nothing about each cell.
    dropSpareList();
    spareList = treeView;
    treeView = list;
    listModel = list->get_model();
    selection = list->get_selection();
    add(*treeView);
    treeView->show();
    if (focused)
        treeView->grab_focus();
}

void BookList::dropSpareList() {
    if (!spareList)
        return;
    spareList->unset_model();
    // A widget in no container stays until it is deleted (gtkmm's Gtk::manage).
    delete spareList;
    spareList = nullptr;
}

void BookList::onSelectionChanged() {
    auto row = selection->get_selected();
    if (!row)
        return;
    std::array<std::string, 4> texts;
    for (int column = 0; column < 4; ++column)
        texts[static_cast<std::size_t>(column)] =
            std::string(bookListModel::text(listModel->gobj(), row.gobj(), column));
    selected.emit(texts);
}

void BookList::sizeColumns(Gtk::TreeView& view) {
    auto layout = view.create_pango_layout("");
    auto columns = view.get_columns();
    const int widest = std::max(get_allocated_width(), leastWidth) / 2 - columnMargin;
    const auto model = view.get_model();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Header titles are drawn bold (Pango markup).
        layout->set_markup("<b>" + columns[i]->get_title() + "</b>");
        int width = 0, height = 0;
        layout->get_pixel_size(width, height);
        // Only the longest texts are measured: measuring every text would cost what the
        // fixed widths save.
        for (std::string_view text :
             bookListModel::longest(model, static_cast<int>(i), measuredTexts))
            width = std::max(width, std::min(textWidth(layout, text), widest));
        columns[i]->set_fixed_width(width + columnMargin);
    }
    columnsSizedFromBooks = bookListModel::size(model) != 0;
}

}  // namespace folianto
