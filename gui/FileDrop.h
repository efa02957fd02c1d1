#pragma once

#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/selectiondata.h>
#include <sigc++/trackable.h>

namespace Gdk {
class DragContext;
}
namespace Gtk {
class Window;
}

namespace folianto {

class Controller;


// Takes a CSV or TSV file dropped on the window (GTK drag and drop, text/uri-list): asks
// "Import N books from NAME?", N the books whose titles the catalogue does not hold, and how
// many it holds, with the buttons "Cancel" and "Import"; when the user agrees, imports it through the controller as
// `folianto --import` does, then tells the summary. A file that cannot be imported says why,
// with its line, and changes nothing. Nothing else of the window changes. Every text is in
// the user's language.
class FileDrop : public sigc::trackable {
public:
    FileDrop(Gtk::Window& window, Controller* controller);

    // Asks about the file at path and imports it: what a drop of it does.
    void offer(const std::string& path);

private:
    void onReceived(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                    const Gtk::SelectionData& data, guint info, guint time);

    Gtk::Window& window;
    Controller* controller;
};

}  // namespace folianto
