/*
 * Waits on a file descriptor by running GLib's default main loop from inside the caller, so the
 * window's events are handled before wait returns. The first wait makes the widgets insensitive
 * and begins holding keys; later waits find disabledNow set and only run the loop. The window
 * stays that way, even after a wait that timed out, until endWaits.
 */
#include "gui/MainLoopWaiter.h"

#include <gtk/gtk.h>

#include <utility>

#include <glibmm/main.h>
#include <gtkmm/container.h>
#include <gtkmm/window.h>

namespace folianto {

MainLoopWaiter::MainLoopWaiter(Gtk::Window& window, Gtk::Widget& keptSensitive)
    : window(window), kept(keptSensitive) {}

MainLoopWaiter::~MainLoopWaiter() {
    endWaits();
}

void MainLoopWaiter::endWaits() {
    if (!disabledNow)
        return;
    // Cleared, and the key handlers disconnected, before the held keys are replayed: otherwise
    // holdKey would catch them again, and a search they start would skip its own set-up.
    disabledNow = false;
    keyPresses.disconnect();
    keyReleases.disconnect();
    for (Gtk::Widget* widget : disabled)
        widget->set_sensitive(true);
    disabled.clear();
    // An insensitive widget loses the keyboard focus; it goes back where it was.
    if (focused && focused->get_sensitive() && focused->is_ancestor(window))
        focused->grab_focus();
    focused = nullptr;
    // The keys typed during the wait, in their order; none once the window has closed. Taken
    // first: a key's handler may start a search that waits again.
    std::vector<GdkEvent*> keys = std::move(heldKeys);
    heldKeys.clear();
    for (GdkEvent* event : keys) {
        if (window.get_visible())
            gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

bool MainLoopWaiter::waiting() const {
    return disabledNow;
}

bool MainLoopWaiter::holdKey(GdkEvent* event) {
    const GdkEventKey& key = event->key;
    if ((key.state & GDK_MOD1_MASK) && gdk_keyval_to_lower(key.keyval) == GDK_KEY_q)
        return false;
    // GTK's event lasts only as long as its handler, so a copy is held, which endWaits frees
    // whether or not it is delivered.
    heldKeys.push_back(gdk_event_copy(event));
    return true;
}

SearchWaiter::Event MainLoopWaiter::wait(int fd, Clock::time_point deadline) {
    if (!window.get_visible())
        return Event::stopped;
    if (!disabledNow) {
        disabledNow = true;
        focused = window.get_focus();
        // Before the window's own handling, which would move the focus or press a button.
        auto hold = [this](GdkEventKey* key) { return holdKey(reinterpret_cast<GdkEvent*>(key)); };
        keyPresses = window.signal_key_press_event().connect(hold, false);
        keyReleases = window.signal_key_release_event().connect(hold, false);
        if (Gtk::Widget* child = window.get_child())
            disable(*child);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return Event::timeUp;

    bool readable = false, timeUp = false, stopped = false;
    sigc::connection watch = Glib::signal_io().connect(
        [&readable](Glib::IOCondition) {
            readable = true;
            return false;
        },
        fd, Glib::IO_IN | Glib::IO_HUP | Glib::IO_ERR);
    // The cast above drops fractions: 12.7 ms left becomes 12, and the added one makes 13, so the
    // timer does not fire before the deadline.
    sigc::connection timer = Glib::signal_timeout().connect(
        [&timeUp] {
            timeUp = true;
            return false;
        },
        static_cast<unsigned int>(left.count()) + 1);
    sigc::connection hidden = window.signal_hide().connect([&stopped] { stopped = true; });
    auto context = Glib::MainContext::get_default();
    // One iteration may serve some other source, such as a redraw, so the flags are tested after
    // each.
    while (!readable && !timeUp && !stopped)
        context->iteration(true);
    // The handlers refer to this call's local flags, so none may outlive it.
    watch.disconnect();
    timer.disconnect();
    hidden.disconnect();
    if (stopped)
        return Event::stopped;
    return readable ? Event::readable : Event::timeUp;
}

void MainLoopWaiter::disable(Gtk::Widget& widget) {
    if (&widget == &kept)
        return;
    if (!kept.is_ancestor(widget)) {
        // Widgets already insensitive are not recorded, so endWaits does not enable them.
        if (widget.get_sensitive()) {
            widget.set_sensitive(false);
            disabled.push_back(&widget);
        }
        return;
    }
    if (auto container = dynamic_cast<Gtk::Container*>(&widget))
        for (Gtk::Widget* child : container->get_children())
            disable(*child);
}

}  // namespace folianto
