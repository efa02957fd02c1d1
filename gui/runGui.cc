#include "gui/runGui.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "core/Controller.h"
#include "gui/GtkGui.h"
#include "gui/SessionEnd.h"

void runGui(Controller* controller, int argc, char** argv) {
    // The toolkit would end the process itself when it cannot reach a display; as an error it
    // takes the program's own way out instead, after one line for the user.
    if (!gtk_init_check(&argc, &argv)) {
        const char* name = gdk_get_display_arg_name();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (!name || !*name)
                name = std::getenv(variable);
        std::fprintf(stderr, "folianto: cannot open display %s\n",
                     name && *name ? name : "(none set)");
        throw std::runtime_error("cannot open display");
    }
    Gtk::Main kit(argc, argv, true);
    auto window = std::make_unique<GtkGui>(controller);
    controller->setGui(window.get());
    {
        // A signal from the session ends the run as the Quit button does (one that came
        // earlier has waited, held since main began); a lost display saves the catalogue
        // before the process ends.
        SessionEnd sessionEnd([&window] { window->hide(); },
                              [controller] {
                                  controller->close();
                                  return controller->savedAtClose();
                              });
        Gtk::Main::run(*window);
    }
    endRun(*controller, [&window] { window.reset(); });
}

void endRun(Controller& controller, const std::function<void()>& destroyWindow) {
    std::thread closing;
    try {
        closing = std::thread([&controller] { controller.close(); });
    } catch (const std::system_error&) {
        controller.close();
    }
    try {
        destroyWindow();
    } catch (...) {
        if (closing.joinable())
            closing.join();
        throw;
    }
    if (closing.joinable())
        closing.join();
}
