// Times the window on large catalogues, from a click to an idle main loop with the list drawn,
// from start-up to the first drawn list, the opening of the genre choices, and quitting (the
// window and the catalogue going, with the final save), and reports the resident memory; the
// search with all fields empty beside a copy of the catalogue, its reference.
// Needs an X display; run it under Xvfb:
//   xvfb-run -a build/bench/gui/folianto_window_bench [--genres=N] [--unsorted] [sizes...]
// --genres=N gives the catalogue N distinct genres (book i has genre i mod N) instead of the
// generator's handful; --unsorted writes the file in an order that is not the titles' (a fixed
// shuffle). --note=MiB times instead the selection of a row whose note is that many mebibytes,
// in a catalogue of two books, until the fields are filled and the window drawn and idle. With assistive technology listening, run it through with-atspi-listener.sh.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/treeview.h>

#include "bench/GeneratedCatalogue.h"
#include "bench/Memory.h"
#include "bench/Timing.h"
#include "core/Controller.h"
#include "database/TextDatabase.h"
#include "gui/GenreChooser.h"
#include "gui/GtkGui.h"
#include "gui/runGui.h"
#include "tests/support/WidgetTree.h"

namespace folianto {

namespace {

using bench::Clock;
using bench::millisecondsSince;

// The window as a user works it: its fields, its buttons by label, its list.
class Window {
public:
    explicit Window(Controller& controller) : gui(&controller) {
        for (auto widget : widgetTree(gui)) {
            if (auto entry = dynamic_cast<Gtk::Entry*>(widget))
                fields.push_back(entry);
            if (auto button = dynamic_cast<Gtk::Button*>(widget))
                buttons.push_back(button);
            if (auto chooser = dynamic_cast<GenreChooser*>(widget))
                genres = chooser;
        }
        // A refill may show the rows in a new list; the window draws whatever list it holds.
        gui.signal_draw().connect_notify(
            [this](const Cairo::RefPtr<Cairo::Context>&) { drawn = true; }, true);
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
                // A click that changes no row has nothing to draw; drawing the window anyway
                // keeps every click's figure the same measure.
                gui.queue_draw();
                untilDrawnAndIdle();
                return millisecondsSince(start);
            }
        std::fprintf(stderr, "no button %s\n", label.c_str());
        std::exit(1);
    }

    // Milliseconds from selecting the list's row (from 0) to an idle main loop with the window
    // drawn again.
    double select(int row) {
        // The list shown now: a refill may have put the rows in a new one.
        for (auto widget : widgetTree(gui))
            if (auto view = dynamic_cast<Gtk::TreeView*>(widget); view && view->get_mapped()) {
                drawn = false;
                auto start = Clock::now();
                view->get_selection()->select(Gtk::TreePath(std::to_string(row)));
                gui.queue_draw();
                untilDrawnAndIdle();
                return millisecondsSince(start);
            }
        std::fprintf(stderr, "no list shown\n");
        std::exit(1);
    }

    // Presses Quit: the catalogue is saved with the window up, which then hides.
    void quit() {
        for (auto button : buttons)
            if (button->get_label() == "_Quit") {
                button->clicked();
                return;
            }
        std::fprintf(stderr, "no quit button\n");
        std::exit(1);
    }

    // Milliseconds from opening the genre choices to an idle main loop with their list drawn;
    // they are closed again afterwards.
    double openGenres() {
        bool shown = false;
        auto drawn = genres->choiceList()->signal_draw().connect_notify(
            [&shown](const Cairo::RefPtr<Cairo::Context>&) { shown = true; }, true);
        auto start = Clock::now();
        genres->popup();
        while (!shown)
            Gtk::Main::iteration(true);
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
        drawn.disconnect();
        const double opened = millisecondsSince(start);
        genres->popdown();
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
        return opened;
    }

    GtkGui gui;
    GenreChooser* genres = nullptr;
    std::vector<Gtk::Entry*> fields;
    std::vector<Gtk::Button*> buttons;
    bool drawn = false;
};

struct Figures {
    std::vector<double> times;
    void add(double milliseconds) {
        times.push_back(milliseconds);
    }
    double median() const {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    std::string summary() {
        std::sort(times.begin(), times.end());
        char text[80];
        std::snprintf(text, sizeof text, "median %7.1f ms   max %7.1f ms", times[times.size() / 2],
                      times.back());
        return text;
    }
};

// Milliseconds that a copy of the catalogue in the file takes, the median of repeats: what
// showing the whole catalogue once cost, and its reference.
double copyMilliseconds(const std::string& file, int repeats) {
    const BookSet books = TextDatabase::readCatalogue(file);
    Figures copies;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        BookSet copy = books;
        copies.add(millisecondsSince(start));
    }
    return copies.median();
}

struct Options {
    std::size_t genres = 0;
    bool unsorted = false;
};

// The generated catalogue rewritten as the options ask: its records shuffled with a fixed seed,
// its genres replaced by "genre N".
void writeCatalogue(const std::string& path, std::size_t size, const Options& options) {
    bench::writeCatalogue(path, size);
    if (!options.genres && !options.unsorted)
        return;
    std::vector<std::array<std::string, 4>> records;
    {
        std::ifstream in(path, std::ios::binary);
        std::array<std::string, 4> record;
        while (std::getline(in, record[0]) && std::getline(in, record[1]) &&
               std::getline(in, record[2]) && std::getline(in, record[3]))
            records.push_back(record);
    }
    if (options.genres)
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i][2] = "genre " + std::to_string(i % options.genres);
    if (options.unsorted) {
        std::mt19937_64 random(20261222);
        std::shuffle(records.begin(), records.end(), random);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& record : records)
        out << record[0] << '\n' << record[1] << '\n' << record[2] << '\n' << record[3] << '\n';
}

void measure(std::size_t size, const Options& options) {
    const int repeats = 7;
    // Start-ups and quits: the first of them runs on a cold cache, and small catalogues take
    // tens of milliseconds, so that the median needs a few more.
    const int startUps = 5;
    Figures startup, add, remove, searchAll, searchPattern, genres, quit;
    double idleMiB = 0;
    for (int run = 0; run < startUps; ++run) {
        auto start = Clock::now();
        auto controller = std::make_unique<Controller>();
        auto window = std::make_unique<Window>(*controller);
        controller->setGui(&window->gui);
        window->gui.show();
        window->untilDrawnAndIdle();
        startup.add(millisecondsSince(start));
        if (run == 0) {
            bench::releaseFreeMemory();
            idleMiB = static_cast<double>(bench::residentBytes()) / (1 << 20);
            for (int i = 0; i < repeats; ++i) {
                window->type("0 benchmark " + std::to_string(i));
                add.add(window->click("add entry"));
                remove.add(window->click("delete entry"));
                window->type("");
                searchAll.add(window->click("search"));
                window->type(bench::oneFieldPattern());
                searchPattern.add(window->click("search"));
                genres.add(window->openGenres());
            }
        }
        // Quitting: Quit saves the catalogue and hides the window, then the window and the
        // catalogue go, as the program ends.
        start = Clock::now();
        window->quit();
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
        endRun(*controller, [&window] { window.reset(); });
        controller.reset();
        quit.add(millisecondsSince(start));
    }
    std::printf("%zu books%s%s\n", size,
                options.genres ? (", " + std::to_string(options.genres) + " genres").c_str() : "",
                options.unsorted ? ", file not in title order" : "");
    std::printf("  start-up to a drawn list        %s\n", startup.summary().c_str());
    std::printf("  add entry                       %s\n", add.summary().c_str());
    std::printf("  delete entry                    %s\n", remove.summary().c_str());
    std::printf("  search, all fields empty        %s\n", searchAll.summary().c_str());
    std::printf("  search, one title pattern       %s\n", searchPattern.summary().c_str());
    std::printf("  opening the genre choices       %s\n", genres.summary().c_str());
    std::printf("  quit                            %s\n", quit.summary().c_str());
    std::printf("  resident memory: peak %.0f MiB, idle after start-up %.0f MiB\n",
                static_cast<double>(bench::peakResidentBytes()) / (1 << 20), idleMiB);
    // After the peak: the reference holds the catalogue twice.
    const double copy = copyMilliseconds("books.txt", repeats);
    std::printf("  a copy of the catalogue         median %7.1f ms: all fields empty %s 1.3 x\n",
                copy, searchAll.median() <= 1.3 * copy ? "within" : "over");
    std::fflush(stdout);
}

// Selecting a row whose note is megabytes MiB long (UTF-8, two-byte characters among the
// letters), after a row with a short one, and back.
void measureHugeNote(std::size_t megabytes) {
    std::string note;
    note.reserve(megabytes << 20);
    for (std::size_t i = 0; note.size() < (megabytes << 20); ++i) {
        if (i % 9 == 0)
            note += "\xC3\xA9";
        else
            note += static_cast<char>('a' + i % 26);
    }
    {
        std::ofstream out("books.txt", std::ios::binary | std::ios::trunc);
        out << "A short note\nauthor\ngenre\nshort\nB huge note\nauthor\ngenre\n" << note << '\n';
    }
    note.clear();
    note.shrink_to_fit();
    auto controller = std::make_unique<Controller>();
    auto window = std::make_unique<Window>(*controller);
    controller->setGui(&window->gui);
    window->gui.show();
    window->untilDrawnAndIdle();
    bench::releaseFreeMemory();
    const double idleMiB = static_cast<double>(bench::residentBytes()) / (1 << 20);
    Figures huge, small;
    for (int i = 0; i < 5; ++i) {
        huge.add(window->select(1));
        small.add(window->select(0));
    }
    std::printf("a note of %zu MiB\n", megabytes);
    std::printf("  selecting its row               %s\n", huge.summary().c_str());
    std::printf("  selecting a short note's row    %s\n", small.summary().c_str());
    std::printf("  resident memory: peak %.0f MiB, idle after start-up %.0f MiB\n",
                static_cast<double>(bench::peakResidentBytes()) / (1 << 20), idleMiB);
    std::fflush(stdout);
    window->quit();
    while (Gtk::Main::events_pending())
        Gtk::Main::iteration(false);
    endRun(*controller, [&window] { window.reset(); });
}

} // namespace

}  // namespace folianto

using namespace folianto;

int main(int argc, char** argv) {
    // The allocator setting the program makes at its start (app/main.cc).
    ::mallopt(M_MXFAST, 0);
    Gtk::Main kit(argc, argv, true);
    std::vector<std::size_t> sizes;
    Options options;
    std::size_t noteMegabytes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--note=", 0) == 0)
            noteMegabytes = std::stoul(arg.substr(7));
        else if (arg.rfind("--genres=", 0) == 0)
            options.genres = std::stoul(arg.substr(9));
        else if (arg == "--unsorted")
            options.unsorted = true;
        else
            sizes.push_back(std::stoul(arg));
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    char pattern[] = "/tmp/folianto-window-bench-XXXXXX";
    if (!::mkdtemp(pattern) || ::chdir(pattern) != 0)
        return 1;
    if (noteMegabytes)
        measureHugeNote(noteMegabytes);
    else
        for (std::size_t size : sizes) {
            writeCatalogue("books.txt", size, options);
            measure(size, options);
        }
    std::filesystem::remove_all(pattern);
    return 0;
}
