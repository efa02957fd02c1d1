#include "gui/FileDrop.h"

#include <exception>
#include <memory>
#include <vector>

#include <glib/gi18n-lib.h>

#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/Controller.h"
#include "core/ImportedBooks.h"
#include "core/TransferFailure.h"
#include "gui/ImportSummary.h"
#include "gui/MessageText.h"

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

FileDrop::FileDrop(Gtk::Window& window, Controller* controller)
    : window(window), controller(controller) {
    // File managers offer dropped files as a list of URIs.
    window.drag_dest_set({Gtk::TargetEntry("text/uri-list")}, Gtk::DEST_DEFAULT_ALL,
                         Gdk::ACTION_COPY);
    window.signal_drag_data_received().connect(sigc::mem_fun(*this, &FileDrop::onReceived));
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
    try {
        ImportedBooks file = controller->readImport(path);
        const std::string name = Glib::path_get_basename(path);
        // The books that will go in: those whose titles the catalogue does not hold yet.
        const unsigned long held = controller->heldTitles(file.books());
        const unsigned long adding = file.books().size() - held;
        // TRANSLATORS: asked when a file is dropped on the window: the number of its books
        // that will be added, the file's name.
        const char* const format = g_dngettext(GETTEXT_PACKAGE, "Import %lu book from %s?",
                                               "Import %lu books from %s?", adding);
        const std::unique_ptr<gchar, decltype(&g_free)> text(
            g_strdup_printf(format, adding, name.c_str()), &g_free);
        Gtk::MessageDialog question(window, text.get(), false, Gtk::MESSAGE_QUESTION,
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
        question.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
        question.add_button(_("Import"), Gtk::RESPONSE_YES);
        question.set_default_response(Gtk::RESPONSE_YES);
        if (question.run() != Gtk::RESPONSE_YES)
            return;
        question.hide();
        std::size_t added = controller->importBooks(file.books());
        tell(window, importSummary(file, name, added), Gtk::MESSAGE_INFO);
    } catch (const TransferFailure& error) {
        tell(window, messageText::ofTransferFailure(error), Gtk::MESSAGE_ERROR);
    } catch (const std::exception& error) {
        tell(window, messageText::translated(messageText::ofFailure(error)), Gtk::MESSAGE_ERROR);
    }
}

}  // namespace folianto
