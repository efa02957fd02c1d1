#include "GtkGui.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/treeview.h>
#include <pangomm/layout.h>

#include "Controller.h"
#include "MainLoopWaiter.h"
#include "WideEntryBuffer.h"

namespace {

const char* const aboutText = "Folianto\n"
                              "\twritten by the Folianto developers\n"
                              "\n"
                              "This program comes with ABSOLUTELY NO WARRANTY!\n"
                              "\n"
                              "https://github.com/folianto/folianto";

// How many of a column's longest texts are measured to size it.
constexpr std::size_t measuredTexts = 8;
// A column sized from its texts grows no wider than this; the user can drag it wider. Only
// the start of a text is measured, so a huge value costs no more than a long one.
constexpr int widestColumn = 400;
constexpr std::size_t measuredBytes = 256;
// Room beside the text: the cell's padding and the column's own margin.
constexpr int columnMargin = 16;

Gtk::Label* label(const char* text) {
    return Gtk::manage(new Gtk::Label(text));
}

Gtk::Button* button(const char* text) {
    return Gtk::manage(new Gtk::Button(text));
}

// The text with every byte sequence that is not UTF-8 replaced, as the toolkit draws it.
std::string validText(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

// What a cell of the list draws of a text: the start of a very long one, so that drawing a
// megabyte value costs no more than drawing a line. The model keeps the whole text.
std::string drawnText(const std::string& text) {
    constexpr std::size_t drawnBytes = 1000;
    if (text.size() <= drawnBytes)
        return text;
    std::size_t cut = drawnBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return text.substr(0, cut) + "\u2026";
}

// The pixel width of a text as the list draws it. Texts that are not UTF-8 are measured in
// their repaired form, which is how they are drawn.
int textWidth(const Glib::RefPtr<Pango::Layout>& layout, const std::string& text) {
    layout->set_text(validText(text.substr(0, measuredBytes)));
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    return width;
}

// The button of the window with this label, or null.
Gtk::Widget* findButton(Gtk::Widget& widget, const Glib::ustring& text) {
    if (auto found = dynamic_cast<Gtk::Button*>(&widget); found && found->get_label() == text)
        return found;
    if (auto container = dynamic_cast<Gtk::Container*>(&widget))
        for (Gtk::Widget* child : container->get_children())
            if (Gtk::Widget* found = findButton(*child, text))
                return found;
    return nullptr;
}

} // namespace

GtkGui::GtkGui(Controller* controller)
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), controller(controller),
      bookEntry(Gtk::manage(new Gtk::Entry)), authorEntry(Gtk::manage(new Gtk::Entry)),
      miscEntry(Gtk::manage(new Gtk::Entry)), genreCombo(Gtk::manage(new Gtk::ComboBoxText(true))),
      treeView(nullptr), columnsSizedFromBooks(false),
      fields{bookEntry, authorEntry, genreCombo->get_entry(), miscEntry} {
    set_border_width(10);
    for (auto field : fields)
        giveWideBuffer(field);

    auto mainBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto labelColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto fieldColumn = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto fieldRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    auto buttonBox = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    auto bottomRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    auto searchButton = button("search");
    auto addButton = button("add entry");
    auto updateButton = button("update entry");
    auto deleteButton = button("delete entry");
    auto aboutButton = button("about...");
    auto quitButton = Gtk::manage(new Gtk::Button("_Quit", true));
    quitButton->set_image_from_icon_name("application-exit", Gtk::ICON_SIZE_BUTTON);
    quitButton->set_always_show_image(true);
    treeView = Gtk::manage(new Gtk::TreeView);
    auto scrolledWindow = Gtk::manage(new Gtk::ScrolledWindow);

    Gtk::TreeModelColumnRecord record;
    record.add(bookColumn);
    record.add(authorColumn);
    record.add(genreColumn);
    record.add(miscColumn);
    listStore = newStore();
    treeView->set_model(listStore);

    treeView->append_column("Book", bookColumn);
    treeView->append_column("Author", authorColumn);
    treeView->append_column("Genre", genreColumn);
    treeView->append_column("Misc", miscColumn);
    // Rows of one height and columns of fixed widths spare the list from measuring every
    // row after each refill; the user can still drag a column wider.
    int index = 0;
    for (auto column : treeView->get_columns()) {
        column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        column->set_resizable(true);
        auto cell = static_cast<Gtk::CellRendererText*>(column->get_first_cell());
        column->set_cell_data_func(*cell, [cell, index](Gtk::CellRenderer*,
                                                        const Gtk::TreeModel::iterator& row) {
            Glib::ustring text;
            row->get_value(index, text);
            cell->property_text() = drawnText(text.raw());
        });
        ++index;
    }
    sizeColumns(nullptr);
    treeView->set_fixed_height_mode(true);
    treeView->set_size_request(500, 200);
    selection = treeView->get_selection();

    scrolledWindow->add(*treeView);
    scrolledWindow->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    // A scrolled window does not pass its child's size request on.
    scrolledWindow->set_min_content_width(500);
    scrolledWindow->set_min_content_height(200);

    add(*mainBox);
    mainBox->pack_start(*fieldRow, Gtk::PACK_EXPAND_WIDGET, 15);
    fieldRow->pack_start(*labelColumn, Gtk::PACK_SHRINK, 0);
    for (const char* text : {"book: ", "author: ", "genre: ", "misc: "})
        labelColumn->pack_start(*label(text), Gtk::PACK_EXPAND_WIDGET, 0);
    fieldRow->pack_start(*fieldColumn, Gtk::PACK_EXPAND_WIDGET, 0);
    fieldColumn->pack_start(*bookEntry, Gtk::PACK_EXPAND_WIDGET, 0);
    fieldColumn->pack_start(*authorEntry, Gtk::PACK_EXPAND_WIDGET, 0);
    fieldColumn->pack_start(*genreCombo, Gtk::PACK_EXPAND_WIDGET, 0);
    fieldColumn->pack_start(*miscEntry, Gtk::PACK_EXPAND_WIDGET, 0);
    mainBox->pack_start(*buttonBox, Gtk::PACK_EXPAND_WIDGET, 10);
    for (auto actionButton : {searchButton, addButton, updateButton, deleteButton})
        buttonBox->pack_start(*actionButton, Gtk::PACK_EXPAND_WIDGET, 0);
    buttonBox->set_layout(Gtk::BUTTONBOX_SPREAD);
    buttonBox->set_spacing(10);
    mainBox->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)),
                        Gtk::PACK_SHRINK, 15);
    mainBox->pack_start(*scrolledWindow, Gtk::PACK_EXPAND_WIDGET, 0);
    mainBox->pack_start(*bottomRow, Gtk::PACK_EXPAND_PADDING, 10);
    bottomRow->pack_start(*aboutButton, Gtk::PACK_SHRINK, 10);
    bottomRow->pack_start(*quitButton, Gtk::PACK_EXPAND_WIDGET, 0);

    quitButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::hide));
    searchButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onSearch));
    addButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onAdd));
    updateButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onUpdate));
    deleteButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onDelete));
    aboutButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onAbout));
    selection->signal_changed().connect(sigc::mem_fun(*this, &GtkGui::onSelectionChanged));

    show_all_children(true);
}

GtkGui::~GtkGui() {
    selection.reset();
    listStore.reset();
}

void GtkGui::showBooks(const BookSet& books) {
    if (!columnsSizedFromBooks && !books.empty())
        sizeColumns(&books);
    // The rows go into a new store that the list does not show yet, so that it takes them in
    // at once instead of row by row; the old store goes whole, without a signal per row.
    treeView->unset_model();
    listStore = newStore();
    for (const Book& book : books)
        addBookRow(book);
    treeView->set_model(listStore);
}

void GtkGui::addBookRow(const Book& book) {
    const auto& keys = Book::keys();
    GtkTreeIter iter;
    // One call a row: the row is inserted with its four texts, announced once.
    gtk_list_store_insert_with_values(listStore->gobj(), &iter, -1,              //
                                      bookColumn.index(), book.at(keys[0]).c_str(),   //
                                      authorColumn.index(), book.at(keys[1]).c_str(), //
                                      genreColumn.index(), book.at(keys[2]).c_str(),  //
                                      miscColumn.index(), book.at(keys[3]).c_str(), -1);
}

void GtkGui::setGenres(GenreSet genres) {
    if (genres.empty())
        return;
    genreCombo->remove_all();
    for (const std::string& genre : genres)
        genreCombo->append(genre);
    setField(2, "");
}

void GtkGui::showMessage(const std::string& text) {
    Gtk::MessageDialog dialog(text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    dialog.run();
}

void GtkGui::onSearch() {
    std::string failure;
    bool failed = false;
    {
        // A search that needs the expression engine runs in a process of its own; meanwhile
        // the main loop keeps running with only the quit button usable, and quitting stops
        // the search.
        Gtk::Widget* quit = findButton(*this, "_Quit");
        MainLoopWaiter waiter(*this, quit ? *quit : static_cast<Gtk::Widget&>(*this));
        try {
            controller->search(readEntries());
        } catch (const std::exception& error) {
            failed = true;
            failure = error.what();
        }
    }
    // A search stopped because the window is closing needs no message.
    if (failed && get_visible())
        showMessage(failure);
}

void GtkGui::onAdd() {
    // The fields keep what the user typed when the book could not be taken.
    if (attempt([this] { controller->add(readEntries()); }))
        clearEntries();
}

void GtkGui::onUpdate() {
    attempt([this] { controller->update(readEntries()); });
}

void GtkGui::onDelete() {
    attempt([this] { controller->remove(readEntries()); });
}

void GtkGui::onAbout() {
    Gtk::MessageDialog dialog(aboutText, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
    dialog.run();
}

void GtkGui::onSelectionChanged() {
    auto selected = selection->get_selected();
    if (!selected)
        return;
    const Gtk::TreeModel::Row row = *selected;
    setField(0, row.get_value(bookColumn).raw());
    setField(1, row.get_value(authorColumn).raw());
    setField(2, row.get_value(genreColumn).raw());
    setField(3, row.get_value(miscColumn).raw());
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
    fieldValues[field].shown = validText(value);
    fields[field]->set_text(fieldValues[field].shown);
}

std::string GtkGui::fieldText(std::size_t field) const {
    std::string text = fields[field]->get_text().raw();
    return text == fieldValues[field].shown ? fieldValues[field].exact : text;
}

Glib::RefPtr<Gtk::ListStore> GtkGui::newStore() {
    // The toolkit's own store type: the one Gtk::ListStore::create makes routes every row
    // signal through the C++ wrapper, which costs more than the row itself.
    return Glib::wrap(gtk_list_store_new(4, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                         G_TYPE_STRING));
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

void GtkGui::sizeColumns(const BookSet* books) {
    auto layout = treeView->create_pango_layout("");
    auto columns = treeView->get_columns();
    const auto& keys = Book::keys();
    for (std::size_t i = 0; i < columns.size() && i < keys.size(); ++i) {
        // Header titles are drawn bold.
        layout->set_markup("<b>" + columns[i]->get_title() + "</b>");
        int width = 0, height = 0;
        layout->get_pixel_size(width, height);
        if (books) {
            // Only the longest texts are measured: measuring every text would cost what the
            // fixed widths save.
            std::vector<const std::string*> longest;
            auto shorter = [](const std::string* a, const std::string* b) {
                return a->size() > b->size();
            };
            for (const Book& book : *books) {
                const std::string& text = book.at(keys[i]);
                if (longest.size() < measuredTexts) {
                    longest.push_back(&text);
                    std::push_heap(longest.begin(), longest.end(), shorter);
                } else if (text.size() > longest.front()->size()) {
                    std::pop_heap(longest.begin(), longest.end(), shorter);
                    longest.back() = &text;
                    std::push_heap(longest.begin(), longest.end(), shorter);
                }
            }
            for (const std::string* text : longest)
                width = std::max(width, std::min(textWidth(layout, *text), widestColumn));
        }
        columns[i]->set_fixed_width(width + columnMargin);
    }
    columnsSizedFromBooks = books != nullptr;
}
