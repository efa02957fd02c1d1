#include "gui/BookList.h"

#include <algorithm>
#include <string_view>

#include <glib/gi18n-lib.h>
#include <glibmm/markup.h>
#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include "core/DisplayText.h"
#include "gui/BookListModel.h"

namespace folianto {

namespace {

// How many of a column's longest texts are measured to size it. Only the start of a text is
// measured, so a huge value costs no more than a long one.
constexpr std::size_t measuredTexts = 8;
constexpr std::size_t measuredBytes = 256;
// The list's width before it is first shown: its least.
constexpr int leastWidth = 500;
// The height the list takes in a window at its natural size, and the least it takes: its
// column headers and most of a row, so that the window's least height fits a screen of 384
// pixels (1366x768 at scale 2) with a window manager's frame.
constexpr int naturalHeight = 200;
constexpr int leastHeight = 42;
// What the list asks for beyond that, so that the window's box gives it a taller window's
// extra height before any of the fields and buttons get some.
constexpr int spareHeight = 20000;
// Room around the line of an empty list.
constexpr int emptyTextMargin = 12;
// Room beside the text: the cell's padding and the column's own margin.
constexpr int columnMargin = 16;
// Each column's share of a width too narrow for all their texts, in book order: the book's
// the largest.
constexpr std::array<int, 4> shares = {40, 25, 15, 20};
// How much of each value a row's tooltip shows.
constexpr std::size_t tooltipChars = 300;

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
    measureColumns(*treeView);
    shareWidth();
    add(*treeView);
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    // A scrolled window does not pass its child's size request on.
    set_min_content_width(leastWidth);
    set_min_content_height(leastHeight);
    // The vertical scrollbar's least height is the list's least height: the theme's slider
    // would make it taller than a few rows.
    auto style = Gtk::CssProvider::create();
    style->load_from_data("scrollbar slider { min-height: 12px; min-width: 12px; }");
    for (Gtk::Widget* bar :
         {static_cast<Gtk::Widget*>(get_vscrollbar()), static_cast<Gtk::Widget*>(get_hscrollbar())})
        bar->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        noteDraggedWidths();
        shareWidth();
    });
}

void BookList::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::ScrolledWindow::get_preferred_height_vfunc(minimum, natural);
    natural = std::max(natural, firstHeight() + spareHeight);
}

void BookList::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::ScrolledWindow::get_preferred_height_for_width_vfunc(width, minimum, natural);
    natural = std::max(natural, firstHeight() + spareHeight);
}

int BookList::firstHeight() const {
    return naturalHeight;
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
        cell->property_ellipsize() = Pango::ELLIPSIZE_END;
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
    view->set_size_request(leastWidth, -1);
    view->get_accessible()->set_name(_("books"));
    view->set_has_tooltip(true);
    view->signal_query_tooltip().connect(
        sigc::bind(sigc::mem_fun(*this, &BookList::onQueryTooltip), view));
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
    noteDraggedWidths();
    // A refill starts with nothing selected, as a new list would, and ends so: GTK selects
    // the row after one that goes, which would put that row's book in the fields.
    refilling = true;
    selection->unselect_all();
    bool changedInPlace = false;
    try {
        // A few rows to change (a book added, deleted or taken in from another program's
        // save) change in place, each announced on its own. The list keeps its rows, its
        // place and its focus, and assistive technology hears of those rows only.
        changedInPlace =
            bookListModel::update(listModel, books, changesInPlace(bookListModel::size(listModel)));
    } catch (...) {
        refilling = false;
        throw;
    }
    selection->unselect_all();
    refilling = false;
    if (changedInPlace) {
        measureColumns(*treeView);
        shareWidth();
        return;
    }
    // The list shown before the last new one waits aside: after a search, the whole catalogue
    // is mostly a few rows from what that list shows.
    if (spareList) {
        auto spareModel = spareList->get_model();
        if (bookListModel::update(spareModel, books,
                                  changesInPlace(bookListModel::size(spareModel)))) {
            Gtk::TreeView* shown = spareList;
            spareList = nullptr;
            shown->get_selection()->unselect_all();
            measureColumns(*shown);
            showList(shown);
            shareWidth();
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
    measureColumns(*view);
    showList(view);
    shareWidth();
}

void BookList::addBook(const Book& book) {
    bookListModel::append(listModel, book);
    measureColumns(*treeView);
    shareWidth();
    describeEmptiness();
}

void BookList::selectBook(const std::string& title) {
    GtkTreeModel* model = listModel->gobj();
    GtkTreeIter row;
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row))
        if (bookListModel::text(model, &row, Book::title) == title) {
            Gtk::TreeModel::Path path(gtk_tree_model_get_path(model, &row), false);
            // The cursor too, so that the keys go on from the row.
            treeView->set_cursor(path);
            treeView->scroll_to_row(path);
            return;
        }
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
    const auto columns = list.get_columns();
    for (std::size_t i = 0; i < columns.size() && i < given.size(); ++i) {
        const int width = dragged[i] ? dragged[i] : given[i];
        if (width > 0)
            columns[i]->set_fixed_width(width);
    }
}

void BookList::noteDraggedWidths() {
    if (!treeView)
        return;
    const auto columns = treeView->get_columns();
    for (std::size_t i = 0; i < columns.size() && i < given.size(); ++i) {
        if (given[i] == 0)
            continue;
        // A width set otherwise than by shareWidth, or a drag: GTK lays a dragged column out
        // at the width dragged to, whatever its fixed width. The last column takes what is
        // left of the list's width, so its width tells nothing.
        const int fixed = columns[i]->get_fixed_width();
        const int shown = columns[i]->get_width();
        if (fixed != given[i])
            dragged[i] = fixed;
        else if (i + 1 < columns.size() && treeView->get_realized() && shown > 0 && shown != fixed)
            dragged[i] = shown;
    }
}

void BookList::shareWidth() {
    int width = leastWidth;
    if (get_realized()) {
        width = get_allocated_width();
        auto bar = get_vscrollbar();
        if (bar && bar->get_visible() && !get_overlay_scrolling())
            width -= bar->get_allocated_width();
    }
    // Each column as wide as it wants while that is within its share of what the others leave;
    // a column that wants less leaves the rest to the others. The rest are cut to their shares.
    std::array<int, 4> widths{};
    std::array<bool, 4> settled{};
    int rest = width, restShares = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (dragged[i]) {
            widths[i] = dragged[i];
            settled[i] = true;
            rest -= dragged[i];
        } else
            restShares += shares[i];
    }
    for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < widths.size(); ++i)
            if (!settled[i] && wanted[i] * restShares <= rest * shares[i]) {
                widths[i] = wanted[i];
                settled[i] = true;
                rest -= wanted[i];
                restShares -= shares[i];
                more = true;
            }
    }
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (!settled[i])
            widths[i] = std::max(titleWidths[i], std::max(rest, 0) * shares[i] / restShares);
    const auto columns = treeView->get_columns();
    for (std::size_t i = 0; i < columns.size() && i < widths.size(); ++i) {
        given[i] = widths[i];
        if (columns[i]->get_fixed_width() != widths[i])
            columns[i]->set_fixed_width(widths[i]);
    }
}

bool BookList::onQueryTooltip(int x, int y, bool keyboard,
                              const Glib::RefPtr<Gtk::Tooltip>& tooltip, Gtk::TreeView* view) {
    Gtk::TreeModel::iterator row;
    if (!view->get_tooltip_context_iter(x, y, keyboard, row))
        return false;
    const auto columns = view->get_columns();
    Glib::ustring text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string value =
            drawnText(bookListModel::text(view->get_model()->gobj(), row.gobj(), int(i)));
        Glib::ustring shown = value;
        if (shown.size() > tooltipChars)
            shown = shown.substr(0, tooltipChars) + "\u2026";
        text += (i ? "\n" : "") + columns[i]->get_title() + ": " + shown;
    }
    tooltip->set_text(text);
    view->set_tooltip_row(tooltip, view->get_model()->get_path(row));
    return true;
}

void BookList::showList(Gtk::TreeView* list) {
    // The window's focus, also while the window itself is not the active one.
    auto window = dynamic_cast<Gtk::Window*>(get_toplevel());
    const bool focused = window && window->get_focus() == treeView;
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
    if (focused) {
        // A list that takes the keyboard selects its first row, which would put that row's
        // book in the fields: a refill selects nothing.
        refilling = true;
        treeView->grab_focus();
        selection->unselect_all();
        refilling = false;
    }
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
    if (refilling)
        return;
    auto row = selection->get_selected();
    if (!row)
        return;
    std::array<std::string, 4> texts;
    for (int column = 0; column < 4; ++column)
        texts[static_cast<std::size_t>(column)] =
            std::string(bookListModel::text(listModel->gobj(), row.gobj(), column));
    selected.emit(texts);
}

void BookList::measureColumns(Gtk::TreeView& view) {
    auto layout = view.create_pango_layout("");
    auto columns = view.get_columns();
    const auto model = view.get_model();
    for (std::size_t i = 0; i < columns.size() && i < wanted.size(); ++i) {
        // Header titles are drawn bold (Pango markup).
        layout->set_markup("<b>" + Glib::Markup::escape_text(columns[i]->get_title()) + "</b>");
        int width = 0, height = 0;
        layout->get_pixel_size(width, height);
        titleWidths[i] = width + columnMargin;
        // Only the longest texts are measured: measuring every text would cost what the
        // fixed widths save.
        for (std::string_view text :
             bookListModel::longest(model, static_cast<int>(i), measuredTexts))
            width = std::max(width, textWidth(layout, text));
        wanted[i] = width + columnMargin;
    }
}

}  // namespace folianto
