#include "gui/GtkGui.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

#include <boost/regex/pattern_except.hpp>
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/treeview.h>
#include <pangomm/layout.h>

#include "core/Controller.h"
#include "core/Database.h"
#include "gui/BookListModel.h"
#include "gui/DisplayText.h"
#include "gui/FileDrop.h"
#include "gui/FileWatch.h"
#include "gui/GenreChooser.h"
#include "gui/MainLoopWaiter.h"
#include "gui/MessageText.h"
#include "gui/WideEntryBuffer.h"

namespace {

// The about box: its words, translated, then the installed documentation's address.
const char* const aboutText = N_("Folianto\n"
                                 "\twritten by the Folianto developers\n"
                                 "\n"
                                 "This program comes with ABSOLUTELY NO WARRANTY!\n"
                                 "\n");
const char* const docAddress = "file://" FOLIANTO_DOC_DIR "/";

// How many of a column's longest texts are measured to size it.
constexpr std::size_t measuredTexts = 8;
// A column sized from its texts grows no wider than this; the user can drag it wider. Only
// the start of a text is measured, so a huge value costs no more than a long one.
constexpr int widestColumn = 400;
constexpr std::size_t measuredBytes = 256;
// Room beside the text: the cell's padding and the column's own margin.
constexpr int columnMargin = 16;

// How many rows of a list of this many may change in place at a refill; more go into a new
// list. Each change in place costs the list and assistive technology a little, whereas a new
// list costs in proportion to its rows.
std::size_t changesInPlace(std::size_t rows) {
    return std::min<std::size_t>(100, rows / 8);
}

Gtk::Label* label(const char* text) {
    return Gtk::manage(new Gtk::Label(text));
}

Gtk::Button* button(const char* text) {
    return Gtk::manage(new Gtk::Button(text));
}

// Gives a cell of the list its text for the row being drawn; the column's number comes as
// the data.
void drawCell(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* row,
              gpointer column) {
    const std::string text = drawnText(BookListModel::text(model, row, GPOINTER_TO_INT(column)));
    g_object_set(cell, "text", text.c_str(), nullptr);
}

// The pixel width of a text as the list draws it. Texts that are not UTF-8 are measured in
// their repaired form, which is how they are drawn.
int textWidth(const Glib::RefPtr<Pango::Layout>& layout, std::string_view text) {
    layout->set_text(repairedText(text.substr(0, measuredBytes)));
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    return width;
}

} // namespace

GtkGui::GtkGui(Controller* controller)
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), controller(controller),
      bookEntry(Gtk::manage(new Gtk::Entry)), authorEntry(Gtk::manage(new Gtk::Entry)),
      miscEntry(Gtk::manage(new Gtk::Entry)), genreChooser(Gtk::manage(new GenreChooser)),
      quitButton(nullptr), treeView(nullptr), spareList(nullptr), scrolledWindow(nullptr),
      columnsSizedFromBooks(false), fields{bookEntry, authorEntry, &genreChooser->entry(),
                                           miscEntry} {
    set_border_width(10);
    auto mainBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    add(*mainBox);
    mainBox->pack_start(*buildFieldRow(), Gtk::PACK_EXPAND_WIDGET, 15);
    mainBox->pack_start(*buildActionButtons(), Gtk::PACK_EXPAND_WIDGET, 10);
    mainBox->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)),
                        Gtk::PACK_SHRINK, 15);
    mainBox->pack_start(*buildList(), Gtk::PACK_EXPAND_WIDGET, 0);
    mainBox->pack_start(*buildBottomRow(), Gtk::PACK_EXPAND_PADDING, 10);
    signal_show().connect(sigc::mem_fun(*this, &GtkGui::onShown));
    show_all_children(true);
    fileDrop = std::make_unique<FileDrop>(*this, controller);
}

Gtk::Widget* GtkGui::buildFieldRow() {
    for (auto field : fields)
        giveWideBuffer(field);
    genreChooser->signalChosen().connect(sigc::mem_fun(*this, &GtkGui::onGenreChosen));
    auto fieldRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    auto labelColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto fieldColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    fieldRow->pack_start(*labelColumn, Gtk::PACK_SHRINK, 0);
    fieldRow->pack_start(*fieldColumn, Gtk::PACK_EXPAND_WIDGET, 0);
    // Each label names its field for assistive technology as well: the label points at the
    // field, and the field takes the label's text as its name.
    // TRANSLATORS: the labels before the four fields, each with a blank after its colon.
    const char* const labels[] = {N_("book: "), N_("author: "), N_("genre: "), N_("misc: ")};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto fieldLabel = label(_(labels[i]));
        fieldLabel->set_mnemonic_widget(*fields[i]);
        fields[i]->get_accessible()->set_name(_(labels[i]));
        labelColumn->pack_start(*fieldLabel, Gtk::PACK_EXPAND_WIDGET, 0);
        // The genre field is the entry of a combo box, which its label names as well.
        if (fields[i] == &genreChooser->entry()) {
            fieldLabel->set_mnemonic_widget(*genreChooser);
            fields[i]->add_mnemonic_label(*fieldLabel);
            genreChooser->get_accessible()->set_name(_("genre"));
        }
    }
    // The genre field is its chooser's entry; the chooser is what the column holds.
    for (Gtk::Widget* field :
         {static_cast<Gtk::Widget*>(bookEntry), static_cast<Gtk::Widget*>(authorEntry),
          static_cast<Gtk::Widget*>(genreChooser), static_cast<Gtk::Widget*>(miscEntry)})
        fieldColumn->pack_start(*field, Gtk::PACK_EXPAND_WIDGET, 0);
    return fieldRow;
}

Gtk::Widget* GtkGui::buildActionButtons() {
    auto buttonBox = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    buttonBox->set_layout(Gtk::BUTTONBOX_SPREAD);
    buttonBox->set_spacing(10);
    const std::pair<const char*, void (GtkGui::*)()> actions[] = {
        {N_("search"), &GtkGui::onSearch},
        {N_("add entry"), &GtkGui::onAdd},
        {N_("update entry"), &GtkGui::onUpdate},
        {N_("delete entry"), &GtkGui::onDelete}};
    for (const auto& [text, handler] : actions) {
        auto actionButton = button(_(text));
        actionButton->signal_clicked().connect(sigc::mem_fun(*this, handler));
        buttonBox->pack_start(*actionButton, Gtk::PACK_EXPAND_WIDGET, 0);
    }
    return buttonBox;
}

Gtk::Widget* GtkGui::buildList() {
    scrolledWindow = Gtk::manage(new Gtk::ScrolledWindow);
    listModel = BookListModel::create(BookSet());
    treeView = newList(listModel);
    sizeColumns(*treeView);
    scrolledWindow->add(*treeView);
    scrolledWindow->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    // A scrolled window does not pass its child's size request on.
    scrolledWindow->set_min_content_width(500);
    scrolledWindow->set_min_content_height(200);
    return scrolledWindow;
}

Gtk::Widget* GtkGui::buildBottomRow() {
    auto bottomRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    auto aboutButton = button(_("about..."));
    aboutButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onAbout));
    // TRANSLATORS: the underlined letter (after "_") is the button's Alt key.
    quitButton = Gtk::manage(new Gtk::Button(_("_Quit"), true));
    quitButton->set_image_from_icon_name("application-exit", Gtk::ICON_SIZE_BUTTON);
    quitButton->set_always_show_image(true);
    quitButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onQuit));
    bottomRow->pack_start(*aboutButton, Gtk::PACK_SHRINK, 10);
    bottomRow->pack_start(*quitButton, Gtk::PACK_EXPAND_WIDGET, 0);
    return bottomRow;
}

GtkGui::~GtkGui() {
    // Without its rows the list goes without a word per cell to assistive technology.
    treeView->unset_model();
    dropSpareList();
    selection.reset();
    listModel.reset();
}

Gtk::TreeView* GtkGui::newList(const Glib::RefPtr<Gtk::TreeModel>& model) {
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
    selection = view->get_selection();
    selection->signal_changed().connect(sigc::mem_fun(*this, &GtkGui::onSelectionChanged));
    return view;
}

void GtkGui::showBooks(const BookSet& books) {
    // A refill starts with nothing selected, as a new list would.
    selection->unselect_all();
    // A few rows to change (a book added, deleted or taken in from another program's save)
    // change in place, each announced on its own: the list keeps its rows, its place and its
    // focus, and assistive technology hears of those rows only.
    if (BookListModel::update(listModel, books, changesInPlace(BookListModel::size(listModel))))
        return;
    // The list shown before the last new one waits aside: after a search, the whole catalogue
    // is mostly a few rows from what that list shows.
    if (spareList) {
        auto spareModel = spareList->get_model();
        if (BookListModel::update(spareModel, books,
                                  changesInPlace(BookListModel::size(spareModel)))) {
            Gtk::TreeView* shown = spareList;
            spareList = nullptr;
            takeColumnWidths(*shown);
            showList(shown);
            return;
        }
    }
    // Otherwise the rows go into a new model, shown by a new list that takes them in at once
    // instead of row by row, while the model packs their texts: it answers assistive
    // technology for its rows, the rows in view and the selection, without a word per cell.
    Gtk::TreeView* view = nullptr;
    Glib::RefPtr<Gtk::TreeModel> model;
    try {
        model = BookListModel::create(
            books, [this, &view](const Glib::RefPtr<Gtk::TreeModel>& rows) { view = newList(rows); });
    } catch (...) {
        // The new list is in no container yet; the one shown stays.
        delete view;
        throw;
    }
    if (!columnsSizedFromBooks)
        sizeColumns(*view);
    showList(view);
}

void GtkGui::takeColumnWidths(Gtk::TreeView& list) const {
    if (!treeView)
        return;
    const auto present = treeView->get_columns();
    const auto columns = list.get_columns();
    for (std::size_t i = 0; i < columns.size() && i < present.size(); ++i)
        columns[i]->set_fixed_width(present[i]->get_fixed_width());
}

void GtkGui::showList(Gtk::TreeView* list) {
    const bool focused = treeView->has_focus();
    scrolledWindow->remove();
    // The list shown goes aside, and the one aside before lets go of its rows before it goes,
    // so that it tells assistive technology nothing about each cell.
    dropSpareList();
    spareList = treeView;
    treeView = list;
    listModel = list->get_model();
    selection = list->get_selection();
    scrolledWindow->add(*treeView);
    treeView->show();
    if (focused)
        treeView->grab_focus();
}

void GtkGui::dropSpareList() {
    if (!spareList)
        return;
    spareList->unset_model();
    // A widget in no container stays until it is deleted.
    delete spareList;
    spareList = nullptr;
}

void GtkGui::addBookRow(const Book& book) {
    BookListModel::append(listModel, book);
}

void GtkGui::setGenres(GenreSet genres) {
    if (genres.empty())
        return;
    genreChooser->setChoices(std::move(genres));
    setField(2, "");
}

void GtkGui::showMessage(const std::string& text) {
    // The catalogue's texts come in English, as the program writes them elsewhere; they are
    // put in the user's language here (a text without a translation stays as it is).
    Gtk::MessageDialog dialog(repairedText(messageText::translated(text)), false,
                              Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    dialog.run();
}

void GtkGui::onShown() {
    // Only now: the watch starts a thread of the toolkit's, which a start that runs out of
    // memory in the first refresh must not reach first.
    if (!fileWatch)
        fileWatch = std::make_unique<FileWatch>("books.txt", [this] { onFileChanged(); });
}

void GtkGui::onQuit() {
    // A search waiting in a nested main loop holds the catalogue: the window goes at once,
    // which stops it, and the end of the run saves. After a quit whose save failed, the end
    // of the run tries once more, and says so on standard output when it fails again.
    if (searching || quitFailed) {
        hide();
        return;
    }
    const auto typed = typedNow();
    try {
        controller->save();
    } catch (const std::exception& error) {
        quitFailed = true;
        putBack(typed);
        showMessage(error.what());
        return;
    }
    hide();
}

bool GtkGui::on_delete_event(GdkEventAny*) {
    onQuit();
    // The window is hidden by onQuit when the run ends, and stays otherwise.
    return true;
}

void GtkGui::onSearch() {
    std::string failure;
    bool failed = false;
    {
        // A search that needs the expression engine runs in a process of its own; meanwhile
        // the main loop keeps running with only the quit button usable, and quitting stops
        // the search.
        MainLoopWaiter waiter(*this, *quitButton);
        controller->setSearchWaiter(&waiter);
        searching = true;
        try {
            controller->search(readEntries());
        } catch (const boost::regex_error& error) {
            failed = true;
            failure = messageText::ofPatternError(error);
        } catch (const std::exception& error) {
            failed = true;
            failure = error.what();
        }
        searching = false;
        controller->setSearchWaiter(nullptr);
    }
    // A search stopped because the window is closing needs no message.
    if (failed && get_visible())
        showMessage(failure);
}

void GtkGui::onAdd() {
    // The fields keep what the user typed when the book could not be taken.
    const auto typed = typedNow();
    if (attempt([this] { controller->add(readEntries()); }))
        clearEntries();
    else
        putBack(typed);
}

void GtkGui::onUpdate() {
    attempt([this] { controller->update(readEntries()); });
}

void GtkGui::onDelete() {
    attempt([this] { controller->remove(readEntries()); });
}

void GtkGui::onAbout() {
    Gtk::MessageDialog dialog(std::string(_(aboutText)) + docAddress, false, Gtk::MESSAGE_INFO,
                              Gtk::BUTTONS_OK, false);
    dialog.run();
}

void GtkGui::onGenreChosen(const std::string& genre) {
    setField(2, genre);
}

void GtkGui::onSelectionChanged() {
    auto selected = selection->get_selected();
    if (!selected)
        return;
    for (int column = 0; column < 4; ++column)
        setField(static_cast<std::size_t>(column),
                 std::string(BookListModel::text(listModel->gobj(), selected.gobj(), column)));
}

std::array<GtkGui::Typed, 4> GtkGui::typedNow() const {
    std::array<Typed, 4> typed;
    for (std::size_t field = 0; field < fields.size(); ++field)
        typed[field] = {fields[field]->get_text(), fields[field]->get_position(),
                        fieldValues[field]};
    return typed;
}

void GtkGui::putBack(const std::array<Typed, 4>& typed) {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        fieldValues[field] = typed[field].value;
        if (fields[field]->get_text() != typed[field].text) {
            fields[field]->set_text(typed[field].text);
            fields[field]->set_position(typed[field].cursor);
        }
    }
}

void GtkGui::onFileChanged() {
    const auto typed = typedNow();
    std::string failure;
    bool failed = false;
    {
        // A search shown is run again as a click runs it: in its own process, with the same
        // time limit, the main loop running meanwhile with only the quit button usable.
        MainLoopWaiter waiter(*this, *quitButton);
        controller->setSearchWaiter(&waiter);
        searching = true;
        try {
            controller->reload();
        } catch (const Database::Error&) {
            // A file that cannot be read now is the next save's to report.
        } catch (const std::exception& error) {
            failed = true;
            failure = error.what();
        }
        searching = false;
        controller->setSearchWaiter(nullptr);
        // Before the keys typed during a wait reach the fields.
        putBack(typed);
    }
    if (failed && get_visible())
        showMessage(failure);
}

Book GtkGui::readEntries() const {
    return Book(fieldText(0), fieldText(1), fieldText(2), fieldText(3));
}

void GtkGui::clearEntries() {
    for (std::size_t field = 0; field < fields.size(); ++field)
        setField(field, "");
}

void GtkGui::setField(std::size_t field, const std::string& value) {
    fieldValues[field].exact = value;
    fieldValues[field].shown = repairedText(value);
    fields[field]->set_text(fieldValues[field].shown);
}

std::string GtkGui::fieldText(std::size_t field) const {
    std::string text = fields[field]->get_text().raw();
    return text == fieldValues[field].shown ? fieldValues[field].exact : text;
}

bool GtkGui::attempt(const std::function<void()>& request) {
    try {
        request();
        return true;
    } catch (const std::exception& error) {
        showMessage(error.what());
        return false;
    }
}

void GtkGui::sizeColumns(Gtk::TreeView& view) {
    auto layout = view.create_pango_layout("");
    auto columns = view.get_columns();
    const auto model = view.get_model();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Header titles are drawn bold.
        layout->set_markup("<b>" + columns[i]->get_title() + "</b>");
        int width = 0, height = 0;
        layout->get_pixel_size(width, height);
        // Only the longest texts are measured: measuring every text would cost what the
        // fixed widths save.
        for (std::string_view text :
             BookListModel::longest(model, static_cast<int>(i), measuredTexts))
            width = std::max(width, std::min(textWidth(layout, text), widestColumn));
        columns[i]->set_fixed_width(width + columnMargin);
    }
    columnsSizedFromBooks = BookListModel::size(model) != 0;
}
