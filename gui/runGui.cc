#include "runGui.h"

#include <stdexcept>

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "Controller.h"
#include "GtkGui.h"
#include "SessionEnd.h"

void runGui(Controller* controller, int argc, char** argv) {
    // The toolkit would end the process itself when it cannot reach a display; as an error it
    // takes the program's own way out instead.
    if (!gtk_init_check(&argc, &argv))
        throw std::runtime_error("cannot open display");
    Gtk::Main kit(argc, argv, true);
    GtkGui window(controller);
    // A signal from the session ends the run as the Quit button does; a lost display saves
    // the catalogue before the process ends.
    SessionEnd sessionEnd([&window] { window.hide(); }, [controller] { controller->close(); });
    controller->setGui(&window);
    Gtk::Main::run(window);
}
