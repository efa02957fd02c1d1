#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <gtkmm/enums.h>
#include <sigc++/connection.h>

namespace folianto {

// A message box as the user saw it: its text (the headline), its kind, and the detail below
// the headline, if any.
struct Dialog {
    std::string text;
    Gtk::MessageType type;
    std::string detail;
    bool operator==(const Dialog& other) const;
};

void PrintTo(const Dialog& dialog, std::ostream* out);
// An error box with this headline and detail.
Dialog error(const std::string& text, const std::string& detail = std::string());

// While it lives, answers every message box that opens, as a user pressing its OK button,
// and notes what it said. Each box must stand on its own, transient for no window.
class DialogAnswerer {
public:
    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    // The boxes answered so far, which are then forgotten.
    std::vector<Dialog> take();

private:
    sigc::connection connection;
    std::vector<Dialog> seen;
};

}  // namespace folianto
