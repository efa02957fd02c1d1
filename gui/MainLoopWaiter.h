#pragma once

#include <vector>

#include <sigc++/connection.h>

#include "core/SearchWaiter.h"

union _GdkEvent;
namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace folianto {

// The window's searches wait through it (Gui::searchWaiter). GLib's main loop keeps running,
// so the window redraws and its quit button still works: that button is the one widget kept
// sensitive. Hiding the window stops the search. From a request's first wait until the
// request is over (endWaits), everything else in the window is insensitive, so no other
// action can reach the catalogue before the search has ended. Keys typed meanwhile are held
// back and handed to the window once the request is over, as if the search had not waited;
// the quit button's mnemonic alone acts at once.
class MainLoopWaiter : public SearchWaiter {
public:
    MainLoopWaiter(Gtk::Window& window, Gtk::Widget& keptSensitive);
    // Ends the waits, as endWaits does.
    ~MainLoopWaiter() override;

    Event wait(int fd, Clock::time_point deadline) override;
    // The request whose searches waited is over: the widgets are sensitive again, the focus
    // goes back where it was, and the keys held back reach the window in their order (none
    // once the window has closed). Nothing happens when nothing waited since the last call.
    void endWaits();
    // True from a request's first wait until endWaits: a search is under way.
    bool waiting() const;

private:
    // Makes every widget insensitive that neither is nor holds the kept one.
    void disable(Gtk::Widget& widget);
    // Holds a key event back; false for the quit mnemonic, which goes through.
    bool holdKey(_GdkEvent* event);

    Gtk::Window& window;
    Gtk::Widget& kept;
    std::vector<Gtk::Widget*> disabled;
    bool disabledNow = false;
    Gtk::Widget* focused = nullptr;
    sigc::connection keyPresses, keyReleases;
    std::vector<_GdkEvent*> heldKeys;
};

}  // namespace folianto
