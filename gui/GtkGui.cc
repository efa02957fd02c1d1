#include "gui/GtkGui.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <glib/gi18n-lib.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/entry.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutswindow.h>
#include <gtkmm/treeview.h>

#include "core/CatalogueFailure.h"
#include "core/Controller.h"
#include "core/DisplayText.h"
#include "core/SearchFailure.h"
#include "gui/BookListModel.h"
#include "gui/FileDrop.h"
#include "gui/TransferChooser.h"
#include "gui/FileWatch.h"
#include "gui/GenreChooser.h"
#include "gui/MainLoopWaiter.h"
#include "gui/MessageText.h"
#include "gui/WideEntryBuffer.h"
#include "gui/WindowKeys.h"

namespace folianto {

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

// A translated text with the name of a deed's key put in, as GTK names it in the user's
// language.
std::string withKey(const char* format, windowKeys::Deed deed) {
    return messageText::printed(format, windowKeys::keyName(deed).c_str());
}

// One key of the shortcuts window (GTK's GtkShortcutsShortcut).
void addShortcut(GtkWidget* group, const std::string& keys, const char* title) {
    gtk_container_add(
        GTK_CONTAINER(group),
        GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SHORTCUT, "visible", TRUE, "accelerator",
                                keys.c_str(), "title", title, nullptr)));
}

} // namespace

GtkGui::GtkGui(Controller* controller)
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), controller(controller),
      bookEntry(Gtk::manage(new Gtk::Entry)), authorEntry(Gtk::manage(new Gtk::Entry)),
      miscEntry(Gtk::manage(new Gtk::Entry)), genreChooser(Gtk::manage(new GenreChooser)),
      quitButton(nullptr), fields{bookEntry, authorEntry, &genreChooser->entry(), miscEntry} {
    set_border_width(10);
    mainBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    add(*mainBox);
    mainBox->pack_start(*buildFieldRow(), Gtk::PACK_EXPAND_WIDGET, 15);
    mainBox->pack_start(*buildActionButtons(), Gtk::PACK_EXPAND_WIDGET, 10);
    mainBox->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)),
                        Gtk::PACK_SHRINK, 15);
    bookList.signalSelected().connect(sigc::mem_fun(*this, &GtkGui::onBookSelected));
    mainBox->pack_start(bookList, Gtk::PACK_EXPAND_WIDGET, 0);
    mainBox->pack_start(*buildBottomRow(), Gtk::PACK_EXPAND_PADDING, 10);
    signal_show().connect(sigc::mem_fun(*this, &GtkGui::onShown));
    // Before the focused widget: the list would take Ctrl+F for a search of its own.
    signal_key_press_event().connect(sigc::mem_fun(*this, &GtkGui::onKey), false);
    show_all_children(true);
    buildUndoBar();
    fileDrop = std::make_unique<FileDrop>(*this, bookList, controller);
    transferChooser = std::make_unique<TransferChooser>(*this, controller, *fileDrop);
    // GTK's main loop keeps running during a search's wait, with only the quit button usable.
    waiter = std::make_unique<MainLoopWaiter>(*this, *quitButton);
}

Gtk::Widget* GtkGui::buildFieldRow() {
    for (std::size_t field = 0; field < fields.size(); ++field) {
        giveWideBuffer(fields[field]);
        // The icon that empties the field, also one whose value shows cut (showCut).
        fields[field]->signal_icon_release().connect(
            [this, field](Gtk::EntryIconPosition, const GdkEventButton*) { setField(field, ""); });
        fields[field]->signal_changed().connect([this, field] { showClearIcon(field); });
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
    fieldTips = {
        withKey(_("The book's title: the book that \"add entry\" adds and \"delete entry\" "
                  "deletes, or a pattern that \"search\" looks for in the titles (%s)"),
                windowKeys::Deed::focusBookField),
        _("The author, or a pattern that \"search\" looks for in the authors"),
        withKey(_("The genre, typed or chosen from the genres in use (%s), or a pattern that "
                  "\"search\" looks for in the genres"),
                windowKeys::Deed::openGenreChoices),
        _("Anything else about the book, or a pattern that \"search\" looks for there")};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->set_tooltip_text(fieldTips[i]);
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
    struct Action {
        const char* text;
        void (GtkGui::*handler)();
        std::string tip;
    };
    const Action actions[] = {
        {N_("search"), &GtkGui::onSearch,
         _("List the books that match the patterns in the fields; with every field empty, the "
           "whole catalogue")},
        {N_("add entry"), &GtkGui::onAdd,
         _("Add the book in the fields to the catalogue, unless it holds the title already")},
        {N_("update entry"), &GtkGui::onUpdate, _("Changing a book is not available yet")},
        {N_("delete entry"), &GtkGui::onDelete,
         withKey(_("Delete the book whose title is in the book field; in the list, %s deletes "
                   "the selected book"),
                 windowKeys::Deed::deleteSelectedBook)}};
    for (const auto& [text, handler, tip] : actions) {
        auto actionButton = button(_(text));
        actionButton->set_tooltip_text(tip);
        actionButton->signal_clicked().connect(sigc::mem_fun(*this, handler));
        buttonBox->pack_start(*actionButton, Gtk::PACK_EXPAND_WIDGET, 0);
    }
    return buttonBox;
}

Gtk::Widget* GtkGui::buildBottomRow() {
    auto bottomRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    auto aboutButton = button(_("about..."));
    aboutButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onAbout));
    aboutButton->set_tooltip_text(_("What this program is, and where its manual is"));
    // TRANSLATORS: the underlined letter (after "_") is the button's Alt key.
    quitButton = Gtk::manage(new Gtk::Button(_("_Quit"), true));
    quitButton->set_image_from_icon_name("application-exit", Gtk::ICON_SIZE_BUTTON);
    quitButton->set_always_show_image(true);
    quitButton->signal_clicked().connect(sigc::mem_fun(*this, &GtkGui::onQuit));
    quitButton->set_tooltip_text(
        withKey(_("Save the catalogue and quit (%s)"), windowKeys::Deed::quit));
    bottomRow->pack_start(*aboutButton, Gtk::PACK_SHRINK, 10);
    bottomRow->pack_start(*quitButton, Gtk::PACK_EXPAND_WIDGET, 0);
    return bottomRow;
}

void GtkGui::buildUndoBar() {
    // Not managed: the bar leaves the window and comes back.
    undoBar = std::make_unique<Gtk::InfoBar>();
    undoText = Gtk::manage(new Gtk::Label);
    // Never wider than the list: fitUndoText shortens the title so that the ellipsis at the
    // end is never needed.
    undoText->set_ellipsize(Pango::ELLIPSIZE_END);
    undoText->set_xalign(0);
    undoText->set_hexpand(true);
    undoText->signal_size_allocate().connect([this](Gtk::Allocation&) { fitUndoText(); });
    dynamic_cast<Gtk::Container*>(undoBar->get_content_area())->add(*undoText);
    undoBar->add_button(_("Undo"), Gtk::RESPONSE_ACCEPT)
        ->set_tooltip_text(
            withKey(_("Bring the deleted book back (%s)"), windowKeys::Deed::undoDelete));
    undoBar->set_show_close_button(true);
    // GTK's close button shows an icon alone: it is named for assistive technology and the
    // tooltip.
    for (Gtk::Widget* part :
         dynamic_cast<Gtk::Container*>(undoBar->get_action_area())->get_children())
        if (auto close = dynamic_cast<Gtk::Button*>(part); close && close->get_label().empty()) {
            close->set_tooltip_text(_("Close"));
            close->get_accessible()->set_name(_("Close"));
        }
    undoBar->set_message_type(Gtk::MESSAGE_INFO);
    undoBar->signal_response().connect([this](int response) {
        if (response == Gtk::RESPONSE_ACCEPT)
            onUndo();
        else
            hideUndoBar();
    });
    undoBar->set_valign(Gtk::ALIGN_END);
    undoBar->show_all();
    listOverlay = std::make_unique<Gtk::Overlay>();
    listOverlay->add_overlay(*undoBar);
}

void GtkGui::showUndoBar() {
    const auto book = controller->lastRemoved();
    if (!book) {
        hideUndoBar();
        return;
    }
    // A long title is shortened; only its start is needed for that.
    undoTitle = repairedText(book->at(Book::keys()[Book::title]).substr(0, 400));
    fitUndoText();
    if (!listOverlay->get_child())
        moveList(*mainBox, true);
    undoTimeout.disconnect();
    undoTimeout = Glib::signal_timeout().connect_seconds(
        [this] {
            hideUndoBar();
            return false;
        },
        10);
}

void GtkGui::hideUndoBar() {
    undoTimeout.disconnect();
    if (listOverlay && listOverlay->get_child())
        moveList(*listOverlay, false);
}

void GtkGui::moveList(Gtk::Container& from, bool intoOverlay) {
    Gtk::Widget* focus = get_focus();
    const bool focused = focus && (focus == &bookList || focus->is_ancestor(bookList));
    from.remove(bookList);
    if (intoOverlay) {
        listOverlay->add(bookList);
        mainBox->pack_start(*listOverlay, Gtk::PACK_EXPAND_WIDGET, 0);
        mainBox->reorder_child(*listOverlay, 3);
        listOverlay->show();
    } else {
        mainBox->remove(*listOverlay);
        mainBox->pack_start(bookList, Gtk::PACK_EXPAND_WIDGET, 0);
        mainBox->reorder_child(bookList, 3);
    }
    if (focused)
        focus->grab_focus();
}

void GtkGui::fitUndoText() {
    if (undoTitle.empty() && undoText->get_text().empty())
        return;
    // TRANSLATORS: the bar after a delete, with the deleted book's title.
    const char* const format = _("“%s” deleted");
    auto said = [format](const Glib::ustring& title) {
        return messageText::printed(format, title.c_str());
    };
    const int width = undoText->get_allocated_width();
    auto layout = undoText->create_pango_layout("");
    auto fits = [&](const std::string& text) {
        layout->set_text(text);
        int textWidth = 0, textHeight = 0;
        layout->get_pixel_size(textWidth, textHeight);
        return textWidth <= width;
    };
    std::string text = said(undoTitle);
    // Before the bar is laid out, the whole title; its allocation brings the bar back here.
    if (width > 1 && !fits(text)) {
        // The longest start of the title that fits, followed by an ellipsis.
        Glib::ustring::size_type shortest = 0, longest = undoTitle.size();
        while (shortest < longest) {
            const auto middle = (shortest + longest + 1) / 2;
            if (fits(said(undoTitle.substr(0, middle) + "…")))
                shortest = middle;
            else
                longest = middle - 1;
        }
        text = said(undoTitle.substr(0, shortest) + "…");
    }
    if (undoText->get_text() != text)
        undoText->set_text(text);
}

void GtkGui::onUndo() {
    if (!controller->lastRemoved()) {
        hideUndoBar();
        return;
    }
    // What the user typed stays until the book's row is selected.
    std::optional<Book> back;
    attempt([&] { keepingFields([&] { back = controller->undoRemove(); }); });
    showUndoBar();
    if (back)
        bookList.selectBook(back->at(Book::keys()[Book::title]));
}

bool GtkGui::onKey(GdkEventKey* event) {
    using windowKeys::Deed;
    std::optional<Deed> deed = windowKeys::deedOf(*event, windowKeys::Where::window);
    auto list = dynamic_cast<Gtk::TreeView*>(get_focus());
    if (!deed && list && list->get_parent() == &bookList)
        deed = windowKeys::deedOf(*event, windowKeys::Where::list);
    if (!deed)
        return false;
    switch (*deed) {
    case Deed::quit:
        onQuit();
        break;
    case Deed::focusBookField:
        bookEntry->grab_focus();
        bookEntry->select_region(0, -1);
        break;
    case Deed::undoDelete:
        onUndo();
        break;
    case Deed::importBooks:
        transferChooser->chooseImport();
        break;
    case Deed::exportCatalogue:
        transferChooser->chooseExport();
        break;
    case Deed::showKeys:
        showShortcuts();
        break;
    case Deed::deleteSelectedBook:
        deleteSelectedRow();
        break;
    // Keys of the genre field and of GTK itself.
    case Deed::openGenreChoices:
    case Deed::moveFocus:
        return false;
    }
    return true;
}

void GtkGui::deleteSelectedRow() {
    auto list = dynamic_cast<Gtk::TreeView*>(get_focus());
    auto row = list->get_selection()->get_selected();
    if (!row)
        return;
    std::array<std::string, 4> texts;
    for (std::size_t column = 0; column < texts.size(); ++column)
        texts[column] = std::string(bookListModel::text(list->get_model()->gobj(), row.gobj(),
                                                        static_cast<int>(column)));
    // The row's book goes into the fields as a click on the row puts it, then goes as
    // "delete entry" deletes it. The fields are emptied and no row is selected after, so that
    // a held key deletes nothing more.
    onBookSelected(texts);
    onDelete();
    clearEntries();
}

void GtkGui::showShortcuts() {
    if (!shortcuts) {
        shortcuts = std::make_unique<Gtk::ShortcutsWindow>();
        shortcuts->set_transient_for(*this);
        shortcuts->set_modal(true);
        // GTK's shortcuts window is filled with its own kinds of widget, which gtkmm does not
        // wrap: a section of groups of keys.
        // One group, in one column, so that the window stays narrow.
        GtkWidget* section = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SECTION, "visible", TRUE,
                                                     "section-name", "keys", nullptr));
        GtkWidget* keys =
            GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_GROUP, "visible", TRUE, nullptr));
        for (const auto& shortcut : windowKeys::shortcuts())
            addShortcut(keys, windowKeys::namedKeys(shortcut), _(shortcut.title));
        gtk_container_add(GTK_CONTAINER(section), keys);
        gtk_container_add(GTK_CONTAINER(shortcuts->gobj()), section);
    }
    shortcuts->present();
}

void GtkGui::describeEmptyList() {
    if (controller->showsSearch()) {
        bookList.setEmptyText(_("No book matches the search. Matching is case-sensitive: "
                                "(?i) at the start of a pattern ignores case."));
        return;
    }
    // TRANSLATORS: in the empty list at the first start; the button's label is put in.
    const std::unique_ptr<gchar, decltype(&g_free)> text(
        g_strdup_printf(_("No books yet. Fill in the fields above and press “%s”, or "
                          "drop a CSV file here."),
                        _("add entry")),
        &g_free);
    bookList.setEmptyText(text.get());
}

GtkGui::~GtkGui() {
    hideUndoBar();
}

SearchWaiter* GtkGui::searchWaiter() {
    return waiter.get();
}

void GtkGui::showBooks(const BookSet& books) {
    bookList.showBooks(books);
    describeEmptyList();
}

void GtkGui::addBookRow(const Book& book) {
    bookList.addBook(book);
}

void GtkGui::setGenres(GenreSet genres) {
    if (genres.empty())
        return;
    genreChooser->setChoices(std::move(genres));
    if (!keepFields)
        setField(Book::genre, "");
}

void GtkGui::showMessage(const std::string& text) {
    // The controller's texts are message ids, in English as the program writes them
    // elsewhere; they are put in the user's language here, once (a text without a
    // translation stays as it is). A failure is worded by showFailure instead.
    showMessageBox(messageText::translated(text), std::string());
}

void GtkGui::showMessageBox(const std::string& headline, const std::string& detail) {
    Gtk::MessageDialog dialog(repairedText(headline), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
                              true);
    if (!detail.empty())
        dialog.set_secondary_text(repairedText(detail), false);
    dialog.run();
}

void GtkGui::showFailure(const std::exception& error) {
    showMessageBox(messageText::headlineOf(error), messageText::detailOf(error));
    const auto* failure = dynamic_cast<const SearchFailure*>(&error);
    if (failure && failure->kind() == SearchFailure::Kind::invalidPattern && failure->field() &&
        *failure->field() < fields.size())
        fields[*failure->field()]->grab_focus();
}

void GtkGui::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Window::get_preferred_height_vfunc(minimum, natural);
    natural = openingHeight(minimum, natural);
}

void GtkGui::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::Window::get_preferred_height_for_width_vfunc(width, minimum, natural);
    natural = openingHeight(minimum, natural);
}

int GtkGui::openingHeight(int minimum, int natural) const {
    // The list's least height and what it asks for beyond it to open at its first height;
    // the fields and buttons ask for no more than their least.
    int listMinimum = 0, listNatural = 0;
    bookList.get_preferred_height(listMinimum, listNatural);
    return std::min(natural, minimum + std::max(0, bookList.firstHeight() - listMinimum));
}

void GtkGui::onShown() {
    // Only now: the watch (GIO's GFileMonitor) starts a thread of GLib's. A start that runs
    // out of memory in the first refresh must not get that far.
    if (!fileWatch)
        fileWatch = std::make_unique<FileWatch>(
            Controller::catalogueFile(), [this] { return controller->fileSavedTo(); },
            [this] { return onFileChanged(); });
}

void GtkGui::onQuit() {
    // A search waiting in a nested main loop holds the catalogue: the window goes at once,
    // which stops it, and the end of the run saves. After a quit whose save failed, the end
    // of the run tries once more, and says so on standard output when it fails again.
    if (waiter->waiting() || quitFailed) {
        hide();
        return;
    }
    try {
        keepingFields([this] { controller->save(); });
    } catch (const std::exception& error) {
        quitFailed = true;
        showFailure(error);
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
    hideUndoBar();
    // A search that needs Boost.Regex runs in a process of its own. Quitting stops it.
    waitedRequest([this] { controller->search(readEntries()); });
}

void GtkGui::onAdd() {
    hideUndoBar();
    // The fields keep what the user typed when the book could not be taken.
    // Then the cursor goes back to the book field, ready for the next book.
    if (attempt([this] { keepingFields([this] { controller->add(readEntries()); }); })) {
        clearEntries();
        bookEntry->grab_focus();
    }
}

void GtkGui::onUpdate() {
    hideUndoBar();
    attempt([this] { controller->update(readEntries()); });
}

void GtkGui::onDelete() {
    std::optional<Book> gone;
    attempt([&] { gone = controller->remove(readEntries()); });
    // A title that the catalogue does not hold goes silently, as before.
    if (gone)
        showUndoBar();
    else
        hideUndoBar();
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

bool GtkGui::onFileChanged() {
    // A search shown is run again as a click runs it: in its own process, with the same time
    // limit.
    bool taken = true;
    waitedRequest([this, &taken] {
        try {
            keepingFields([this] { controller->reload(); });
        } catch (const CatalogueFailure&) {
            // A file that cannot be read now is the next save's to report.
            taken = false;
        }
    });
    return taken;
}

void GtkGui::waitedRequest(const std::function<void()>& request) {
    std::exception_ptr failure;
    try {
        request();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    waiter->endWaits();
    // A search stopped because the window is closing needs no message.
    if (!failure || !get_visible())
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // A SearchFailure is worded by its kind, its field's sentence first.
        showFailure(error);
    }
}

void GtkGui::keepingFields(const std::function<void()>& request) {
    keepFields = true;
    try {
        request();
    } catch (...) {
        keepFields = false;
        throw;
    }
    keepFields = false;
}

Book GtkGui::readEntries() const {
    return Book(fieldText(Book::title), fieldText(Book::author), fieldText(Book::genre),
                fieldText(Book::note));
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
    showClearIcon(field);
    // In the language now set.
    if (!fieldValues[field].shown.empty())
        fields[field]->set_icon_tooltip_text(_("Empty the field"), Gtk::ENTRY_ICON_SECONDARY);
}

void GtkGui::showCut(std::size_t field, bool cut) {
    Gtk::Entry& entry = *fields[field];
    if (entry.get_editable() == !cut)
        return;
    entry.set_editable(!cut);
    entry.set_tooltip_text(cut ? _("This text is too long to show whole: the field shows its "
                                   "start and keeps all of it. The icon empties the field.")
                               : fieldTips[field]);
}

void GtkGui::showClearIcon(std::size_t field) {
    Gtk::Entry& entry = *fields[field];
    const bool shown = !entry.get_text().empty();
    if (shown == !entry.get_icon_name(Gtk::ENTRY_ICON_SECONDARY).empty())
        return;
    if (shown) {
        entry.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
        entry.set_icon_tooltip_text(_("Empty the field"), Gtk::ENTRY_ICON_SECONDARY);
    } else
        entry.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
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
        showFailure(error);
        return false;
    }
}

}  // namespace folianto
