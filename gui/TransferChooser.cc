#include "gui/TransferChooser.h"

#include <exception>
#include <string>
#include <vector>

#include <glib/gi18n-lib.h>

#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/Controller.h"
#include "core/TransferFailure.h"
#include "gui/FileDrop.h"
#include "gui/MessageText.h"

namespace folianto {

namespace {

// The chooser's id of the layout to write, and its options: the names `--format` takes.
const char* const layoutChoice = "layout";

Glib::RefPtr<Gtk::FileFilter> tables() {
    auto filter = Gtk::FileFilter::create();
    // TRANSLATORS: a filter of the file chooser of an import or an export.
    filter->set_name(_("CSV and TSV files"));
    for (const char* pattern : {"*.[cC][sS][vV]", "*.[tT][sS][vV]"})
        filter->add_pattern(pattern);
    return filter;
}

Glib::RefPtr<Gtk::FileFilter> everything() {
    auto filter = Gtk::FileFilter::create();
    // TRANSLATORS: a filter of the file chooser of an import or an export.
    filter->set_name(_("All files"));
    filter->add_pattern("*");
    return filter;
}

void tell(Gtk::Window& window, const std::string& text, Gtk::MessageType type) {
    Gtk::MessageDialog box(window, text, false, type, Gtk::BUTTONS_OK, true);
    box.run();
}

} // namespace

TransferChooser::TransferChooser(Gtk::Window& window, Controller* controller, FileDrop& drop)
    : window(window), controller(controller), drop(drop) {}

void TransferChooser::chooseImport() {
    // TRANSLATORS: the title of the file chooser of an import.
    Gtk::FileChooserDialog chooser(window, _("Import Books"), Gtk::FILE_CHOOSER_ACTION_OPEN);
    chooser.add_button(_("_Cancel"), Gtk::RESPONSE_CANCEL);
    chooser.add_button(_("_Open"), Gtk::RESPONSE_ACCEPT);
    chooser.set_default_response(Gtk::RESPONSE_ACCEPT);
    chooser.add_filter(tables());
    chooser.add_filter(everything());
    chooser.set_local_only(true);
    // The catalogue's folder, where the exports to take back in usually are.
    chooser.set_current_folder(Glib::get_current_dir());
    if (chooser.run() != Gtk::RESPONSE_ACCEPT)
        return;
    const std::string path = chooser.get_filename();
    chooser.hide();
    if (!path.empty())
        drop.offer(path);
}

void TransferChooser::chooseExport() {
    // TRANSLATORS: the title of the file chooser of an export.
    Gtk::FileChooserDialog chooser(window, _("Export the Catalogue"),
                                   Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.add_button(_("_Cancel"), Gtk::RESPONSE_CANCEL);
    // TRANSLATORS: the button of the file chooser of an export that writes the file.
    chooser.add_button(_("_Export"), Gtk::RESPONSE_ACCEPT);
    chooser.set_default_response(Gtk::RESPONSE_ACCEPT);
    chooser.set_do_overwrite_confirmation(true);
    chooser.set_local_only(true);
    chooser.add_filter(tables());
    chooser.add_filter(everything());
    chooser.set_current_folder(Glib::get_current_dir());
    chooser.set_current_name("books.csv");
    // TRANSLATORS: the choice of the layout to write in the file chooser of an export, and
    // its two options: this program's own columns, and those of Goodreads' export.
    chooser.add_choice(layoutChoice, _("Layout:"), {"folianto", "goodreads"},
                       {_("Folianto's own"), _("Goodreads")});
    chooser.set_choice(layoutChoice, "folianto");
    if (chooser.run() != Gtk::RESPONSE_ACCEPT)
        return;
    const std::string path = chooser.get_filename();
    const std::string layout = chooser.get_choice(layoutChoice);
    chooser.hide();
    if (path.empty())
        return;
    try {
        const unsigned long count = controller->exportBooks(path, layout);
        const std::string name = Glib::path_get_basename(path);
        tell(window,
             messageText::printed(g_dngettext(GETTEXT_PACKAGE, "Exported %lu book to %s.",
                                              "Exported %lu books to %s.", count),
                                  count, name.c_str()),
             Gtk::MESSAGE_INFO);
    } catch (const TransferFailure& error) {
        tell(window, messageText::ofTransferFailure(error), Gtk::MESSAGE_ERROR);
    } catch (const std::exception& error) {
        tell(window, messageText::ofFailure(error), Gtk::MESSAGE_ERROR);
    }
}

} // namespace folianto
