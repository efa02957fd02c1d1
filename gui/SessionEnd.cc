#include "gui/SessionEnd.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include <gdk/gdk.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#include <wayland-client.h>
#endif

#include "core/EndingSignals.h"
#include "core/FailureLog.h"
#include "core/Messages.h"

namespace folianto {

namespace {

// Xlib's error handler takes no user data: the one object that serves the display.
SessionEnd* serving = nullptr;

} // namespace

void SessionEnd::holdSignals() {
    // A signal blocked in every thread stays pending until it is read from a signalfd.
    // GLib's own signal sources (g_unix_signal_add) cannot be used for this: they put the
    // default action back once they are removed. A signal's default action ends the whole
    // process, from any thread.
    const sigset_t set = endingSignals::set();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void SessionEnd::releaseSignals() {
    const sigset_t set = endingSignals::set();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

SessionEnd::SessionEnd(std::function<void()> quit, std::function<bool()> lastSave)
    : quit(std::move(quit)), lastSave(std::move(lastSave)) {
    const sigset_t set = endingSignals::set();
    // In case the caller did not hold them yet; only this thread's hold is added here.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd >= 0)
        sources.push_back(g_unix_fd_add(signalFd, G_IO_IN, &SessionEnd::onSignal, this));

    GdkDisplay* display = gdk_display_get_default();
    int fd = -1;
#ifdef GDK_WINDOWING_X11
    if (display && GDK_IS_X11_DISPLAY(display)) {
        Display* xdisplay = gdk_x11_display_get_xdisplay(display);
        fd = ConnectionNumber(xdisplay);
        // Xlib finds a broken connection in any call that talks to the server. GDK's X I/O
        // error handler would end the process there.
        x11 = true;
        serving = this;
        previousIOErrorHandler = XSetIOErrorHandler(&SessionEnd::onDisplayIOError);
    }
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (display && GDK_IS_WAYLAND_DISPLAY(display))
        fd = wl_display_get_fd(gdk_wayland_display_get_wl_display(display));
#endif
    // Ahead of GDK's own event source, which on Wayland ends the process as soon as it reads
    // from a broken connection.
    if (fd >= 0)
        sources.push_back(g_unix_fd_add_full(G_PRIORITY_HIGH, fd, GIOCondition(G_IO_HUP | G_IO_ERR),
                                             &SessionEnd::onDisplayHangUp, this, nullptr));
}

SessionEnd::~SessionEnd() {
    for (guint source : sources)
        g_source_remove(source);
#ifdef GDK_WINDOWING_X11
    if (x11)
        XSetIOErrorHandler(previousIOErrorHandler);
#endif
    if (serving == this)
        serving = nullptr;
    // A signal that comes later stays pending, held, until the process has ended.
    if (signalFd >= 0)
        ::close(signalFd);
}

gboolean SessionEnd::onSignal(gint fd, GIOCondition, gpointer self) {
    auto end = static_cast<SessionEnd*>(self);
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        // Every signal waiting is read: one quit answers them all.
    }
    // The final save waits for no other program any more: the run ends now.
    endingSignals::taken();
    end->quit();
    // A message box waiting for its answer would keep the run from ending until someone
    // answers it, and the session does not wait: it is answered as if closed.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

gboolean SessionEnd::onDisplayHangUp(gint, GIOCondition, gpointer self) {
    static_cast<SessionEnd*>(self)->displayLost();
}

int SessionEnd::onDisplayIOError(_XDisplay*) {
    if (serving)
        serving->displayLost();
    ::_exit(1);
}

void SessionEnd::displayLost() {
    // Nothing of the window can be torn down without its display: the catalogue is saved,
    // a failure reported on standard output, and the process ends here.
    bool saved = false;
    try {
        saved = lastSave();
    } catch (...) {
        failureLog::append(messages::unexpectedError);
    }
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(saved ? 0 : 1);
}

}  // namespace folianto
