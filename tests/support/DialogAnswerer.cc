/*
 * Answers message boxes from inside the main loop, so a test can call code that blocks in a dialog
 * and check afterwards what was shown. A repeating timeout scans the toplevel windows, notes each
 * visible message box in seen and sends it an OK response; take then hands the notes to the test.
 * Nothing is answered unless a main loop runs.
 */
#include "tests/support/DialogAnswerer.h"

#include <utility>

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>

namespace folianto {

bool Dialog::operator==(const Dialog& other) const {
    return text == other.text && type == other.type && detail == other.detail;
}

void PrintTo(const Dialog& dialog, std::ostream* out) {
    *out << (dialog.type == Gtk::MESSAGE_ERROR  ? "error"
             : dialog.type == Gtk::MESSAGE_INFO ? "info"
                                                : "other")
         << " box \"" << dialog.text << '"';
    if (!dialog.detail.empty())
        *out << " with the detail \"" << dialog.detail << '"';
}

Dialog error(const std::string& text, const std::string& detail) {
    return {text, Gtk::MESSAGE_ERROR, detail};
}

DialogAnswerer::DialogAnswerer() {
    // A GLib timeout looks for open boxes every 10 ms while the main loop runs, also inside
    // the nested loop of Gtk::Dialog::run.
    connection = Glib::signal_timeout().connect(
        [this] {
            for (auto window : Gtk::Window::list_toplevels()) {
                // Other toplevel windows give null here and are left alone, as are boxes that
                // exist but are hidden.
                auto dialog = dynamic_cast<Gtk::MessageDialog*>(window);
                if (!dialog || !dialog->get_visible())
                    continue;
                EXPECT_EQ(dialog->get_transient_for(), nullptr);
                // The detail is plain text, which GTK sets in normal weight.
                EXPECT_FALSE(dialog->property_secondary_use_markup().get_value());
                // Noted before the response, whose handlers may hide or destroy the box.
                seen.push_back({dialog->property_text().get_value().raw(),
                                dialog->property_message_type().get_value(),
                                dialog->property_secondary_text().get_value().raw()});
                dialog->response(Gtk::RESPONSE_OK);
            }
            // Returning true keeps the timeout going for later boxes.
            return true;
        },
        10);
}

DialogAnswerer::~DialogAnswerer() {
    // The callback holds this, so it must not fire once the object is gone.
    connection.disconnect();
}

std::vector<Dialog> DialogAnswerer::take() {
    // Leaves seen empty, so a second call returns just the boxes answered in between.
    return std::exchange(seen, {});
}

}  // namespace folianto
