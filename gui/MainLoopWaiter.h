#pragma once

#include <vector>

#include <sigc++/connection.h>

#include "core/SearchWaiter.h"

union _GdkEvent;

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

// A search waits through it when its caller passes it in (Controller::setSearchWaiter). GLib's
// main loop keeps running, so the window redraws and its quit button still works: that button
// is the one widget kept sensitive. Hiding the window stops the search. Everything else in the
// window is insensitive during a wait, so no other action can reach the catalogue before the
// search has ended. Keys typed meanwhile are held back and handed to the window once the
// waiter is destroyed, as if the search had not waited; the quit button's mnemonic alone acts
// at once.
class MainLoopWaiter : public SearchWaiter {
public:
    MainLoopWaiter(Gtk::Window& window, Gtk::Widget& keptSensitive);
    ~MainLoopWaiter() override;

    Event wait(int fd, Clock::time_point deadline) override;

private:
    // Makes every widget insensitive that neither is nor holds the kept one.
    void disable(Gtk::Widget& widget);
    // Holds a key event back; false for the quit mnemonic, which goes through.
    bool holdKey(_GdkEvent* event);

    Gtk::Window& window;
    Gtk::Widget& kept;
    std::vector<Gtk::Widget*> disabled;
    bool disabledOnce = false;
    Gtk::Widget* focused = nullptr;
    sigc::connection keyPresses, keyReleases;
    std::vector<_GdkEvent*> heldKeys;
};
