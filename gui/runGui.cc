#include "gui/runGui.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "core/Controller.h"
#include "gui/GtkGui.h"
#include "gui/SessionEnd.h"

namespace {

// The names by which the desktop tells which program a window is, and so shows its name and
// icon: the Wayland app_id, which the toolkit takes from the program's name when there is no
// application object, is the desktop entry's name, and the X11 class is the entry's
// StartupWMClass. The command line has been read under the name the program was started by,
// which its help and messages use; a --name or --class given there stays.
void nameForTheDesktop(const char* startedAs) {
    gchar* base = g_path_get_basename(startedAs);
    const std::string started(base);
    g_free(base);
    const char* name = g_get_prgname();
    if (name && started == name) {
        // The window's title, which the toolkit takes from the application's name, stays the
        // name the program was started by.
        g_set_application_name(started.c_str());
        g_set_prgname(FOLIANTO_DESKTOP_ID);
    }
    // Unless told otherwise, the toolkit made the class from the name, its first letter
    // capitalised.
    std::string madeClass = started;
    if (!madeClass.empty())
        madeClass[0] = g_ascii_toupper(madeClass[0]);
    const char* programClass = gdk_get_program_class();
    if (!programClass || madeClass == programClass)
        gdk_set_program_class("Folianto");
}

} // namespace

void runGui(Controller* controller, int argc, char** argv) {
    nameForTheDesktop(argv[0]);
    // The toolkit would end the process itself when it cannot reach a display; as an error it
    // takes the program's own way out instead, after one line for the user.
    if (!gtk_init_check(&argc, &argv)) {
        const char* name = gdk_get_display_arg_name();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (!name || !*name)
                name = std::getenv(variable);
        std::fprintf(stderr, _("folianto: cannot open display %s\n"),
                     name && *name ? name : _("(none set)"));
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
