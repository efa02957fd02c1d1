#pragma once

#include <exception>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/selectiondata.h>
#include <sigc++/trackable.h>

#include "gui/ImportProgress.h"

namespace Gdk {
class DragContext;
}
namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace folianto {

class Controller;
struct ImportedBooks;

// Takes a CSV or TSV file dropped on the window (GTK drag and drop, text/uri-list). While a
// file is dragged over the window, the list shows that it will take it (GTK's drag
// highlight). The file is read off the window's thread (ImportProgress), its progress shown
// when it takes more than a moment, with Cancel. Then the window asks "Import N books from
// NAME?", N the books whose titles the catalogue does not hold, and how many it holds, with
// the buttons "Cancel" and "Import"; when the user agrees, it imports them through the
// controller as `folianto --import` does, then tells the summary. A file with nothing new
// says so, with "Close" alone. A file that cannot be imported says why, with its line, and
// changes nothing. Nothing else of the window changes. Every text is in the user's language.
class FileDrop : public sigc::trackable {
public:
    // The list is what shows that a dragged file will be taken; its tooltip says how.
    FileDrop(Gtk::Window& window, Gtk::Widget& list, Controller* controller);

    // Reads the file at path, asks about it and imports it: what a drop of it does. While a
    // file is being read, another is not taken.
    void offer(const std::string& path);

private:
    void onReceived(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                    const Gtk::SelectionData& data, guint info, guint time);
    bool onMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
    void onLeave(const Glib::RefPtr<Gdk::DragContext>& context, guint time);
    Gtk::Widget& shownList();
    // Asks about the books read from the file called name, then imports them.
    void ask(ImportedBooks& file, const std::string& name);
    void tellFailure(std::exception_ptr failure);

    Gtk::Window& window;
    Gtk::Widget& list;
    Controller* controller;
    ImportProgress reading;
    bool highlighted = false;
};

} // namespace folianto
