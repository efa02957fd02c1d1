#pragma once

#include <functional>
#include <vector>

#include <glib.h>

struct _XDisplay;

namespace folianto {

// The ways a desktop session ends a run. SIGTERM (logout, shutdown), SIGHUP (the terminal
// closed) and SIGINT (Ctrl+C) end it as the Quit button does. The main loop reads the signal
// from a descriptor (POSIX signalfd); no signal handler ever takes it. A signal that arrives
// while the catalogue is being saved for the last time waits until the save is done. So a
// second one (a session's end sends SIGTERM, then SIGHUP; Ctrl+C pressed twice) cannot cut
// the save off. A save that would wait for another program (the folder's lock, a writer of
// the catalogue) gives up at once once a signal has come (endingSignals), so that the run
// ends promptly, its failure told. When the connection to the display is lost, X11 or
// Wayland, nothing can be shown any more, and GDK would end the process at once. Instead the
// catalogue is saved first, and the process ends with status 0, or 1 when that save failed.
class SessionEnd {
public:
    // Holds (blocks) the three signals for the whole process. Call it first thing in main,
    // before any thread starts, so that every thread inherits the hold. Then no thread takes
    // a signal with its default action, which would end the process.
    static void holdSignals();
    // Lets them act again, as they do by default, for a run that has no main loop to read them
    // (an import or an export, whose save is crash-safe by itself).
    static void releaseSignals();

    // quit does what the Quit button does; lastSave saves the catalogue for the last time
    // and answers whether it was saved.
    SessionEnd(std::function<void()> quit, std::function<bool()> lastSave);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    static gboolean onSignal(gint fd, GIOCondition condition, gpointer self);
    static gboolean onDisplayHangUp(gint fd, GIOCondition condition, gpointer self);
    static int onDisplayIOError(_XDisplay* display);
    [[noreturn]] void displayLost();

    std::function<void()> quit;
    std::function<bool()> lastSave;
    std::vector<guint> sources;
    // The held signals as they arrive (signalfd), or -1.
    int signalFd = -1;
    bool x11 = false;
    int (*previousIOErrorHandler)(_XDisplay*) = nullptr;
};

}  // namespace folianto
