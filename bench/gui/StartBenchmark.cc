// Times the built program from its start on the command line until its window is mapped, on
// generated catalogues, beside the catalogue's own work for a start measured in the same run:
// loading books.txt, copying its books and counting its genres. Also reports the program's
// peak resident memory. Needs an X display; run it under Xvfb:
//   xvfb-run -a build/bench/gui/folianto_start_bench [--runs=N] [--program=PATH] [sizes...]
// Sizes are 10000 and 1000000 unless given; each size starts the program N times (3 unless
// given) after one start that warms the page cache. With a screen reader listening, run it
// through with-atspi-listener.sh or a screen reader session.
// --timestamps prints each start's and map's CLOCK_MONOTONIC time in seconds on standard error,
// to cut a profile to the start: a --program that runs `perf record -k CLOCK_MONOTONIC -g --`
// before the program, then `perf report --time START,MAPPED`.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/GeneratedCatalogue.h"
#include "database/TextDatabase.h"

namespace folianto {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "folianto_start_bench: %s\n", what.c_str());
    std::exit(1);
}

// The catalogue's share of a start, in milliseconds: what the program's first refresh asks of
// it before the window can show the books.
struct CatalogueWork {
    double load = 0, copy = 0, genres = 0;
    double total() const {
        return load + copy + genres;
    }
};

CatalogueWork catalogueWork(const std::string& file) {
    CatalogueWork work;
    auto start = Clock::now();
    auto database = std::make_unique<TextDatabase>(file);
    work.load = millisecondsSince(start);
    start = Clock::now();
    BookSet books = database->books();
    work.copy = millisecondsSince(start);
    // The first count of a catalogue just loaded, as at a start.
    start = Clock::now();
    GenreSet genres = database->genres();
    work.genres = millisecondsSince(start);
    books = BookSet();
    database.reset(); // saves the same books back, untimed
    return work;
}

// One start of the program: milliseconds from its start until its window was mapped, and its
// peak resident memory in MiB over the whole run.
struct Start {
    double mapped = 0;
    double peakMiB = 0;
};

// Starts the program in the folder and waits for a window of its own (not a menu or tooltip)
// to be mapped on the display, then ends it as the session would and waits for it to go.
bool timestamps = false;

double monotonicSeconds(Clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

Start startProgram(Display* display, const std::string& program, const std::string& folder) {
    // Root's substructure events tell of every top-level window mapped, whichever client's.
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("cannot start a process");
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Start figures;
    bool mapped = false;
    // The limit only keeps a broken program from hanging the benchmark.
    const auto deadline = start + std::chrono::seconds(120);
    while (!mapped) {
        while (!mapped && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                figures.mapped = millisecondsSince(start);
                mapped = true;
            }
        }
        if (mapped)
            break;
        if (Clock::now() > deadline || ::waitpid(pid, nullptr, WNOHANG) == pid)
            fail("the program's window was never mapped");
        struct pollfd connection {ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, 100);
    }
    if (timestamps)
        std::fprintf(stderr, "started %.6f mapped %.6f\n", monotonicSeconds(start),
                     monotonicSeconds(start) + figures.mapped / 1000);
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    ::kill(pid, SIGTERM);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        fail("lost the program's process");
    figures.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024; // Linux reports KiB
    return figures;
}

void measure(Display* display, const std::string& program, const std::string& folder,
             std::size_t size, int runs) {
    const std::string file = folder + "/books.txt";
    bench::writeCatalogue(file, size);
    // Warms the page cache for the file and the program, as the runs after it find them.
    catalogueWork(file);
    startProgram(display, program, folder);
    std::vector<double> loads, copies, genres, totals, mapped, peaks;
    for (int run = 0; run < runs; ++run) {
        const CatalogueWork work = catalogueWork(file);
        loads.push_back(work.load);
        copies.push_back(work.copy);
        genres.push_back(work.genres);
        totals.push_back(work.total());
        const Start started = startProgram(display, program, folder);
        mapped.push_back(started.mapped);
        peaks.push_back(started.peakMiB);
    }
    std::printf("%zu books\n", size);
    for (int run = 0; run < runs; ++run)
        std::printf("  run %d: window mapped %7.1f ms   load + copy + genres %7.1f ms"
                    " (%.1f + %.1f + %.1f)   peak %4.0f MiB\n",
                    run + 1, mapped[run], totals[run], loads[run], copies[run], genres[run],
                    peaks[run]);
    const double work = median(totals);
    const double limit = 1.3 * work + 300;
    std::printf("  window mapped, median          %7.1f ms   (min %.1f, max %.1f)\n",
                median(mapped), *std::min_element(mapped.begin(), mapped.end()),
                *std::max_element(mapped.begin(), mapped.end()));
    std::printf("  load + copy + genres, median   %7.1f ms\n", work);
    std::printf("  1.3 x (load + copy + genres) + 300 ms = %.1f ms: %s\n", limit,
                median(mapped) <= limit ? "within" : "over");
    std::printf("  peak resident memory, max      %7.0f MiB\n",
                *std::max_element(peaks.begin(), peaks.end()));
    std::fflush(stdout);
}

} // namespace

}  // namespace folianto

using namespace folianto;

int main(int argc, char** argv) {
    std::string program = FOLIANTO_BUILT_PROGRAM;
    int runs = 3;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::stoi(arg.substr(7)));
        else if (arg == "--timestamps")
            timestamps = true;
        else if (arg.rfind("--program=", 0) == 0)
            program = std::filesystem::absolute(arg.substr(10)).string();
        else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos)
            sizes.push_back(std::stoul(arg));
        else
            fail("usage: folianto_start_bench [--runs=N] [--program=PATH] [--timestamps] "
                 "[sizes...]");
    }
    if (sizes.empty())
        sizes = {10000, 1000000};
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        fail("cannot open the display");
    char pattern[] = "/tmp/folianto-start-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        fail("cannot make a folder");
    std::printf("program %s\n", program.c_str());
    for (std::size_t size : sizes)
        measure(display, program, pattern, size, runs);
    std::filesystem::remove_all(pattern);
    XCloseDisplay(display);
    return 0;
}
