#include "gui/runGui.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "core/Controller.h"
#include "core/JoinedThread.h"
#include "gui/GtkGui.h"
#include "gui/SessionEnd.h"

namespace folianto {

namespace {

// The names by which the desktop tells which program a window is, and so shows its name and
// icon. The Wayland app_id is to be the desktop entry's name; without a GtkApplication, GTK
// takes it from the program's name (GLib's g_get_prgname). The X11 class (WM_CLASS) is to be
// the entry's StartupWMClass. The command line has been read under the name the program was
// started by, which its help and messages use. Returns that name when the window is to be
// shown under the entry's name, or nothing when a --name given on the command line stays.
std::string nameForTheDesktop(const char* startedAs) {
    gchar* base = g_path_get_basename(startedAs);
    const std::string started(base);
    g_free(base);
    std::string renamed;
    const char* name = g_get_prgname();
    if (name && started == name) {
        // The window's title, which GTK takes from the application's name, stays the name the
        // program was started by.
        g_set_application_name(started.c_str());
        renamed = started;
    }
    // Unless told otherwise (--class), GDK made the class from the name, its first letter
    // capitalised.
    std::string madeClass = started;
    if (!madeClass.empty())
        madeClass[0] = g_ascii_toupper(madeClass[0]);
    const char* programClass = gdk_get_program_class();
    if (!programClass || madeClass == programClass)
        gdk_set_program_class("Folianto");
    return renamed;
}

// Shows the window, built under the desktop entry's name, under that name. GDK reads the
// program's name for WM_CLASS when the window is realized and for the app_id when it is
// shown. Then the name is the one the program was started by again: it is the application's
// name on the accessibility bus, as GTK's accessible of the application answers with
// g_get_prgname whenever it is asked.
void showUnderDesktopName(Gtk::Window& window, const std::string& started) {
    if (started.empty())
        return;
    window.signal_show().connect([started] { g_set_prgname(started.c_str()); }, true);
}

} // namespace

void runGui(Controller* controller, int argc, char** argv) {
    const std::string started = nameForTheDesktop(argv[0]);
    // GTK's gtk_init would end the process itself when it cannot reach a display. Through
    // gtk_init_check that is an error, which takes the program's own way out after one line
    // for the user.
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
    if (!started.empty())
        g_set_prgname(FOLIANTO_DESKTOP_ID);
    auto window = std::make_unique<GtkGui>(controller);
    showUnderDesktopName(*window, started);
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
    JoinedThread closing([&controller] { controller.close(); });
    destroyWindow();
}

}  // namespace folianto
