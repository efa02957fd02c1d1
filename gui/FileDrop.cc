#include "gui/FileDrop.h"

#include <exception>
#include <memory>
#include <vector>

#include <glib/gi18n-lib.h>

#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/bin.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "core/Controller.h"
#include "core/ImportedBooks.h"
#include "core/TransferFailure.h"
#include "gui/ImportSummary.h"
#include "gui/MessageText.h"
#include "gui/WindowKeys.h"

namespace folianto {

namespace {

// A file whose name ends in .csv or .tsv, whatever the case.
bool isTable(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return end == ".csv" || end == ".tsv";
}

void tell(Gtk::Window& window, const std::string& text, Gtk::MessageType type) {
    Gtk::MessageDialog dialog(window, text, false, type, Gtk::BUTTONS_OK, true);
    dialog.run();
}

} // namespace

FileDrop::FileDrop(Gtk::Window& window, Gtk::Widget& list, Controller* controller)
    : window(window), list(list), controller(controller), reading(window) {
    // File managers offer dropped files as a list of URIs. The list, not the whole window,
    // is highlighted while one is dragged over.
    window.drag_dest_set({Gtk::TargetEntry("text/uri-list")},
                         Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_DROP, Gdk::ACTION_COPY);
    window.signal_drag_data_received().connect(sigc::mem_fun(*this, &FileDrop::onReceived));
    window.signal_drag_motion().connect(sigc::mem_fun(*this, &FileDrop::onMotion), false);
    window.signal_drag_leave().connect(sigc::mem_fun(*this, &FileDrop::onLeave));
    // Every way out of the run hides the window first: a reading still running is stopped
    // and its thread joined there, while the controller is still open.
    window.signal_hide().connect(sigc::mem_fun(reading, &ImportProgress::stop));
    // TRANSLATORS: the tooltip of the list of books: the key that opens a file to import,
    // the key that exports the catalogue.
    const char* const tip = _("Drop a CSV or TSV file here to import its books, or press %s to "
                              "choose one; %s exports the catalogue");
    list.set_tooltip_text(
        messageText::printed(tip, windowKeys::keyName(windowKeys::Deed::importBooks).c_str(),
                             windowKeys::keyName(windowKeys::Deed::exportCatalogue).c_str()));
}

// The tree view shown in the list, which draws the highlight; the list itself when it holds none.
Gtk::Widget& FileDrop::shownList() {
    auto scrolled = dynamic_cast<Gtk::Bin*>(&list);
    Gtk::Widget* shown = scrolled ? scrolled->get_child() : nullptr;
    return shown ? *shown : list;
}

bool FileDrop::onMotion(const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint) {
    if (!highlighted && !window.drag_dest_find_target(context).empty()) {
        shownList().drag_highlight();
        highlighted = true;
    }
    // GTK's own handling answers the source.
    return false;
}

void FileDrop::onLeave(const Glib::RefPtr<Gdk::DragContext>&, guint) {
    if (highlighted) {
        shownList().drag_unhighlight();
        highlighted = false;
    }
}

void FileDrop::onReceived(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                          const Gtk::SelectionData& data, guint, guint time) {
    std::string path;
    for (const auto& uri : data.get_uris()) {
        try {
            std::string file = Glib::filename_from_uri(uri);
            if (isTable(file)) {
                path = file;
                break;
            }
        } catch (const Glib::Error&) {
            // Not a local file: nothing to import from it.
        }
    }
    context->drag_finish(!path.empty(), false, time);
    // The question waits until the drop is over: the source is not kept waiting for it.
    if (!path.empty())
        Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &FileDrop::offer), path));
}

void FileDrop::offer(const std::string& path) {
    const std::string name = Glib::path_get_basename(path);
    reading.start(
        name,
        [controller = controller, path](ReadProgress& progress) {
            return controller->readImport(path, &progress);
        },
        [this, name](ImportedBooks& file) { ask(file, name); },
        [this](std::exception_ptr failure) { tellFailure(failure); });
}

void FileDrop::ask(ImportedBooks& file, const std::string& name) {
    try {
        // The books that will go in: those whose titles the catalogue does not hold yet.
        const unsigned long held = controller->heldTitles(file.books);
        const unsigned long adding = file.books.size() - held;
        std::unique_ptr<gchar, decltype(&g_free)> text(nullptr, &g_free);
        if (adding == 0) {
            // TRANSLATORS: when a file dropped on the window, or chosen for an import, holds
            // no book that the catalogue does not hold already; the file's name.
            text.reset(g_strdup_printf(_("Nothing new to import from %s."), name.c_str()));
        } else {
            // TRANSLATORS: asked when a file is dropped on the window: the number of its
            // books that will be added, the file's name.
            const char* const format = g_dngettext(GETTEXT_PACKAGE, "Import %lu book from %s?",
                                                   "Import %lu books from %s?", adding);
            text.reset(g_strdup_printf(format, adding, name.c_str()));
        }
        Gtk::MessageDialog question(window, text.get(), false,
                                    adding == 0 ? Gtk::MESSAGE_INFO : Gtk::MESSAGE_QUESTION,
                                    Gtk::BUTTONS_NONE, true);
        if (held > 0) {
            // TRANSLATORS: below the question when a file is dropped: how many of its titles
            // the catalogue holds already.
            const char* const heldFormat = g_dngettext(
                GETTEXT_PACKAGE, "%lu title is in the catalogue already and stays as it is.",
                "%lu titles are in the catalogue already and stay as they are.", held);
            const std::unique_ptr<gchar, decltype(&g_free)> heldText(
                g_strdup_printf(heldFormat, held), &g_free);
            question.set_secondary_text(heldText.get());
        }
        if (adding == 0) {
            question.add_button(_("Close"), Gtk::RESPONSE_CLOSE);
            question.set_default_response(Gtk::RESPONSE_CLOSE);
            question.run();
            return;
        }
        question.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
        question.add_button(_("Import"), Gtk::RESPONSE_YES);
        question.set_default_response(Gtk::RESPONSE_YES);
        if (question.run() != Gtk::RESPONSE_YES)
            return;
        question.hide();
        std::size_t added = controller->importBooks(file.books);
        tell(window, importSummary(file, name, added), Gtk::MESSAGE_INFO);
    } catch (...) {
        tellFailure(std::current_exception());
    }
}

void FileDrop::tellFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TransferFailure& error) {
        tell(window, messageText::ofTransferFailure(error), Gtk::MESSAGE_ERROR);
    } catch (const std::exception& error) {
        tell(window, messageText::ofFailure(error), Gtk::MESSAGE_ERROR);
    }
}

} // namespace folianto
