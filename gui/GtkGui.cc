#include "gui/GtkGui.h"

#include <array>
#include <exception>
#include <utility>

#include <boost/regex/pattern_except.hpp>
#include <glib/gi18n-lib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separator.h>

#include "core/Controller.h"
#include "core/Database.h"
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

Gtk::Label* label(const char* text) {
    return Gtk::manage(new Gtk::Label(text));
}

Gtk::Button* button(const char* text) {
    return Gtk::manage(new Gtk::Button(text));
}

} // namespace

GtkGui::GtkGui(Controller* controller)
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), controller(controller),
      bookEntry(Gtk::manage(new Gtk::Entry)), authorEntry(Gtk::manage(new Gtk::Entry)),
      miscEntry(Gtk::manage(new Gtk::Entry)), genreChooser(Gtk::manage(new GenreChooser)),
      quitButton(nullptr), fields{bookEntry, authorEntry, &genreChooser->entry(), miscEntry} {
    set_border_width(10);
    auto mainBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    add(*mainBox);
    mainBox->pack_start(*buildFieldRow(), Gtk::PACK_EXPAND_WIDGET, 15);
    mainBox->pack_start(*buildActionButtons(), Gtk::PACK_EXPAND_WIDGET, 10);
    mainBox->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)),
                        Gtk::PACK_SHRINK, 15);
    bookList.signalSelected().connect(sigc::mem_fun(*this, &GtkGui::onBookSelected));
    mainBox->pack_start(bookList, Gtk::PACK_EXPAND_WIDGET, 0);
    mainBox->pack_start(*buildBottomRow(), Gtk::PACK_EXPAND_PADDING, 10);
    signal_show().connect(sigc::mem_fun(*this, &GtkGui::onShown));
    show_all_children(true);
    fileDrop = std::make_unique<FileDrop>(*this, controller);
}

Gtk::Widget* GtkGui::buildFieldRow() {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        giveWideBuffer(fields[field]);
        // The icon of a field whose value shows cut (showCut).
        fields[field]->signal_icon_release().connect(
            [this, field](Gtk::EntryIconPosition, const GdkEventButton*) { setField(field, ""); });
    }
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

GtkGui::~GtkGui() = default;

void GtkGui::showBooks(const BookSet& books) {
    bookList.showBooks(books);
}

void GtkGui::addBookRow(const Book& book) {
    bookList.addBook(book);
}

void GtkGui::setGenres(GenreSet genres) {
    if (genres.empty())
        return;
    genreChooser->setChoices(std::move(genres));
    setField(Book::genre, "");
}

void GtkGui::showMessage(const std::string& text) {
    // The catalogue's texts come in English, as the program writes them elsewhere; they are
    // put in the user's language here (a text without a translation stays as it is).
    Gtk::MessageDialog dialog(repairedText(messageText::translated(text)), false,
                              Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    dialog.run();
}

void GtkGui::onShown() {
    // Only now: the watch (GIO's GFileMonitor) starts a thread of GLib's. A start that runs
    // out of memory in the first refresh must not get that far.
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
        showMessage(messageText::ofFailure(error));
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
    // A search that needs Boost.Regex runs in a process of its own. Quitting stops it.
    withWaiterLent([&] {
        try {
            controller->search(readEntries());
        } catch (const boost::regex_error& error) {
            failed = true;
            failure = messageText::ofPatternError(error);
        } catch (const std::exception& error) {
            failed = true;
            failure = messageText::ofFailure(error);
        }
    });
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
    setField(Book::genre, genre);
}

void GtkGui::onBookSelected(const std::array<std::string, 4>& texts) {
    for (std::size_t field = 0; field < fields.size(); ++field)
        setField(field, texts[field]);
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
        showCut(field, fieldValues[field].cut);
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
    // A search shown is run again as a click runs it: in its own process, with the same time
    // limit.
    withWaiterLent([&] {
        try {
            controller->reload();
        } catch (const Database::Error&) {
            // A file that cannot be read now is the next save's to report.
        } catch (const std::exception& error) {
            failed = true;
            failure = messageText::ofFailure(error);
        }
        // Before the keys typed during a wait reach the fields.
        putBack(typed);
    });
    if (failed && get_visible())
        showMessage(failure);
}

void GtkGui::withWaiterLent(const std::function<void()>& request) {
    // GTK's main loop keeps running during the wait, with only the quit button usable.
    MainLoopWaiter waiter(*this, *quitButton);
    controller->setSearchWaiter(&waiter);
    searching = true;
    try {
        request();
    } catch (...) {
        searching = false;
        controller->setSearchWaiter(nullptr);
        throw;
    }
    searching = false;
    controller->setSearchWaiter(nullptr);
}

Book GtkGui::readEntries() const {
    return Book(fieldText(Book::title), fieldText(Book::author), fieldText(Book::genre),
                fieldText(Book::misc));
}

void GtkGui::clearEntries() {
    for (std::size_t field = 0; field < fields.size(); ++field)
        setField(field, "");
}

void GtkGui::setField(std::size_t field, const std::string& value) {
    fieldValues[field].exact = value;
    fieldValues[field].shown = shownText(value);
    fieldValues[field].cut = value.size() > shownTextBytes;
    showCut(field, fieldValues[field].cut);
    fields[field]->set_text(fieldValues[field].shown);
}

void GtkGui::showCut(std::size_t field, bool cut) {
    Gtk::Entry& entry = *fields[field];
    if (entry.get_editable() == !cut)
        return;
    entry.set_editable(!cut);
    if (cut) {
        entry.set_tooltip_text(_("This text is too long to show whole: the field shows its "
                                 "start and keeps all of it. The icon empties the field."));
        entry.set_icon_from_icon_name("edit-clear", Gtk::ENTRY_ICON_SECONDARY);
        entry.set_icon_tooltip_text(_("Empty the field"), Gtk::ENTRY_ICON_SECONDARY);
    } else {
        entry.set_has_tooltip(false);
        entry.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
    }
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
        showMessage(messageText::ofFailure(error));
        return false;
    }
}
