#pragma once

#include <functional>
#include <vector>

#include <glib.h>

struct _XDisplay;

// The ways a desktop session ends a run. SIGTERM (logout, shutdown), SIGHUP (the terminal
// closed) and SIGINT (Ctrl+C) end it as the Quit button does: the signal is taken in by the
// main loop, not inside a signal handler. When the connection to the display is lost, X11 or
// Wayland, nothing can be shown any more and the toolkit would end the process at once; the
// catalogue is saved first and the process ends with status 0.
class SessionEnd {
public:
    // quit does what the Quit button does; lastSave saves the catalogue for the last time.
    SessionEnd(std::function<void()> quit, std::function<void()> lastSave);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    static gboolean onSignal(gpointer self);
    static gboolean onDisplayHangUp(gint fd, GIOCondition condition, gpointer self);
    static int onDisplayIOError(_XDisplay* display);
    [[noreturn]] void displayLost();

    std::function<void()> quit;
    std::function<void()> lastSave;
    std::vector<guint> sources;
    bool x11 = false;
    int (*previousIOErrorHandler)(_XDisplay*) = nullptr;
};
