// Times the window on large catalogues, from a click to an idle main loop with the list drawn,
// and from start-up to the first drawn list. Needs an X display; run it under Xvfb:
//   xvfb-run -a build/bench/gui/folianto_window_bench [sizes...]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/treeview.h>

#include "Controller.h"
#include "GeneratedCatalogue.h"
#include "GtkGui.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void collect(Gtk::Widget* widget, std::vector<Gtk::Widget*>& widgets) {
    widgets.push_back(widget);
    if (auto container = dynamic_cast<Gtk::Container*>(widget))
        for (auto child : container->get_children())
            collect(child, widgets);
}

// The window as a user works it: its fields, its buttons by label, its list.
class Window {
public:
    explicit Window(Controller& controller) : gui(&controller) {
        std::vector<Gtk::Widget*> widgets;
        collect(&gui, widgets);
        for (auto widget : widgets) {
            if (auto entry = dynamic_cast<Gtk::Entry*>(widget))
                fields.push_back(entry);
            if (auto button = dynamic_cast<Gtk::Button*>(widget))
                buttons.push_back(button);
        }
        // Each refill shows the rows in a new list; the window draws whatever list it holds.
        gui.signal_draw().connect_notify([this](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
        }, true);
    }
    // Runs the main loop until the list has been drawn and nothing is left to do.
    void untilDrawnAndIdle() {
        while (!drawn)
            Gtk::Main::iteration(true);
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
    }
    void type(const std::string& title) {
        for (auto field : fields)
            field->set_text("");
        fields.at(0)->set_text(title);
    }
    // Milliseconds from the click to an idle main loop with the list drawn again.
    double click(const std::string& label) {
        for (auto button : buttons)
            if (button->get_label() == label) {
                drawn = false;
                auto start = Clock::now();
                button->clicked();
                untilDrawnAndIdle();
                return millisecondsSince(start);
            }
        std::fprintf(stderr, "no button %s\n", label.c_str());
        std::exit(1);
    }

    GtkGui gui;
    std::vector<Gtk::Entry*> fields;
    std::vector<Gtk::Button*> buttons;
    bool drawn = false;
};

struct Figures {
    std::vector<double> times;
    void add(double milliseconds) {
        times.push_back(milliseconds);
    }
    std::string summary() {
        std::sort(times.begin(), times.end());
        char text[80];
        std::snprintf(text, sizeof text, "median %7.1f ms   max %7.1f ms", times[times.size() / 2],
                      times.back());
        return text;
    }
};

void measure(std::size_t size) {
    const int repeats = 7;
    Figures startup, add, remove, searchAll, searchPattern;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        Controller controller;
        Window window(controller);
        controller.setGui(&window.gui);
        window.gui.show();
        window.untilDrawnAndIdle();
        startup.add(millisecondsSince(start));
        if (run > 0)
            continue;
        for (int i = 0; i < repeats; ++i) {
            window.type("0 benchmark " + std::to_string(i));
            add.add(window.click("add entry"));
            remove.add(window.click("delete entry"));
            window.type("");
            searchAll.add(window.click("search"));
            window.type(bench::oneFieldPattern());
            searchPattern.add(window.click("search"));
        }
        window.gui.hide();
    }
    std::printf("%zu books\n", size);
    std::printf("  start-up to a drawn list        %s\n", startup.summary().c_str());
    std::printf("  add entry                       %s\n", add.summary().c_str());
    std::printf("  delete entry                    %s\n", remove.summary().c_str());
    std::printf("  search, all fields empty        %s\n", searchAll.summary().c_str());
    std::printf("  search, one title pattern       %s\n", searchPattern.summary().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    Gtk::Main kit(argc, argv, true);
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::stoul(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};
    char pattern[] = "/tmp/folianto-window-bench-XXXXXX";
    if (!::mkdtemp(pattern) || ::chdir(pattern) != 0)
        return 1;
    for (std::size_t size : sizes) {
        bench::writeCatalogue("books.txt", size);
        measure(size);
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
