// Times the built program from its start on the command line until its window is mapped and
// until its list first shows rows, on generated catalogues last changed an hour before, beside
// the catalogue's own work for a start measured on the same file in the same run, each time in a
// fresh process of its own with the program's allocator setting: loading books.txt and the
// first count of its genres (a copy of its books too, for reference). Also reports the
// program's peak resident memory. Needs an X display; run it under Xvfb:
//   xvfb-run -a build/bench/gui/folianto_start_bench [--runs=N] [--program=PATH] [sizes...]
// Sizes are 10000 and 1000000 unless given; each size starts the program N times (3 unless
// given) after one start that warms the page cache. With a screen reader listening, run it
// through with-atspi-listener.sh or a screen reader session.
// The rows are first listed when the lower half of the window, where the list lies, first holds
// the lines of text it holds once the window has stopped changing: it is read (XGetImage) at
// each of the window's damage reports (XDamage) after the map, until it has stayed the same
// for a second.
// --timestamps prints each start's, map's and first row's CLOCK_MONOTONIC time in seconds on
// standard error, to cut a profile to the start: a --program that runs `perf record -k
// CLOCK_MONOTONIC -g --` before the program, then `perf report --time START,MAPPED`.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
#include "bench/Timing.h"
#include "database/TextDatabase.h"

namespace folianto {

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "folianto_start_bench: %s\n", what.c_str());
    std::exit(1);
}

// The catalogue's share of a start, in milliseconds: what the program's first refresh asks of
// it before the window can show the books (load and genres), and a copy of its books, which
// a search with empty fields once cost.
struct CatalogueWork {
    double load = 0, genres = 0, copy = 0;
    double floor() const {
        return load + genres;
    }
};

// The catalogue's work, done here.
CatalogueWork catalogueWork(const std::string& file) {
    CatalogueWork work;
    auto start = Clock::now();
    auto database = std::make_unique<TextDatabase>(file);
    work.load = millisecondsSince(start);
    // The first count of a catalogue just loaded, as at a start.
    start = Clock::now();
    GenreSet genres = database->genres();
    work.genres = millisecondsSince(start);
    start = Clock::now();
    BookSet books = database->books();
    work.copy = millisecondsSince(start);
    books = BookSet();
    database.reset(); // nothing changed: nothing is written
    return work;
}

// The catalogue's work in a fresh process, this program run again (--catalogue-work=FILE): as
// at a start, the memory it takes is the system's anew, not what an earlier load let go of.
CatalogueWork freshCatalogueWork(const std::string& file) {
    int output[2];
    if (::pipe(output) != 0)
        fail("cannot make a pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("cannot start a process");
    if (pid == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        const std::string option = "--catalogue-work=" + file;
        ::execl("/proc/self/exe", "folianto_start_bench", option.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(output[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    CatalogueWork work;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lf %lf", &work.load, &work.genres, &work.copy) != 3)
        fail("the catalogue's work failed in its own process");
    return work;
}

// A catalogue changed a moment ago may still be being written: the program waits for it to
// settle. A user's catalogue was mostly last changed long before the start.
void ageFile(const std::string& file) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
        fail("cannot set the time of " + file);
}

// One start of the program: milliseconds from its start until its window was mapped and until
// its list first showed its rows, and its peak resident memory in MiB over the whole run.
struct Start {
    double mapped = 0;
    double listed = 0;
    double peakMiB = 0;
};

bool timestamps = false;

// Windows come and go while they are watched: a request about one gone already fails, and its
// damage object went with it.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

double monotonicSeconds(Clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Which pixel lines of a window's lower half hold text: a pixel darker than the theme's
// borders and backgrounds. Text drawn in the colours of a window without focus, or while the
// theme fades from one to the other, still counts as text, so that the look changes only when
// lines of text come or go.
std::string lowerHalf(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.height < 2)
        return {};
    const int top = attributes.height / 2;
    XImage* image = XGetImage(display, window, 0, top, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height - top), AllPlanes, ZPixmap);
    if (!image)
        return {};
    // Shifts that bring a colour mask's channel down to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask)
            return 0UL;
        while (!(mask & 1)) {
            mask >>= 1;
            pixel >>= 1;
        }
        return (pixel & mask) * 255 / mask;
    };
    constexpr unsigned long darkest = 170; // the borders are lighter, text is darker
    std::string lines(static_cast<std::size_t>(image->height), '0');
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned long luminance =
                (299 * channel(pixel, image->red_mask) + 587 * channel(pixel, image->green_mask) +
                 114 * channel(pixel, image->blue_mask)) /
                1000;
            if (luminance < darkest) {
                lines[static_cast<std::size_t>(y)] = '1';
                break;
            }
        }
    XDestroyImage(image);
    return lines;
}

// Starts the program in the folder and waits for a window of its own (not a menu or tooltip)
// to be mapped on the display and then to stop changing, then ends it as the session would and
// waits for it to go.
Start startProgram(Display* display, int damageEvent, const std::string& program,
                   const std::string& folder) {
    // Root's substructure events tell of every top-level window created and mapped, whichever
    // client's. Each is watched for damage from its creation, before it can draw.
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    std::vector<Damage> damages;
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
    Window mapped = None;
    // The lower half at each damage after the map, with its time.
    std::vector<std::pair<double, std::string>> looks;
    auto lastChange = Clock::now();
    // The limit only keeps a broken program from hanging the benchmark.
    const auto deadline = start + std::chrono::seconds(120);
    const auto quiet = std::chrono::seconds(1);
    while (mapped == None || looks.empty() || Clock::now() - lastChange < quiet) {
        bool damaged = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && !event.xcreatewindow.override_redirect) {
                damages.push_back(
                    XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
            } else if (event.type == MapNotify && !event.xmap.override_redirect && mapped == None) {
                figures.mapped = millisecondsSince(start);
                mapped = event.xmap.window;
            } else if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage,
                                None, None);
                damaged = mapped != None;
            }
        }
        if (damaged) {
            const double when = millisecondsSince(start);
            std::string look = lowerHalf(display, mapped);
            if (looks.empty() || look != looks.back().second) {
                looks.emplace_back(when, std::move(look));
                lastChange = Clock::now();
            }
        }
        if (Clock::now() > deadline)
            fail("the program's window was never mapped, or never stopped changing");
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            fail("the program ended before its window stopped changing");
        struct pollfd connection {
            ConnectionNumber(display), POLLIN, 0
        };
        ::poll(&connection, 1, 20);
    }
    // The first look that is the last one: the rows as they stay.
    for (const auto& look : looks)
        if (look.second == looks.back().second) {
            figures.listed = look.first;
            break;
        }
    if (timestamps)
        std::fprintf(stderr, "started %.6f mapped %.6f listed %.6f\n", monotonicSeconds(start),
                     monotonicSeconds(start) + figures.mapped / 1000,
                     monotonicSeconds(start) + figures.listed / 1000);
    XSelectInput(display, root, NoEventMask);
    for (Damage damage : damages)
        XDamageDestroy(display, damage);
    XSync(display, True);
    ::kill(pid, SIGTERM);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        fail("lost the program's process");
    figures.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024; // Linux reports KiB
    return figures;
}

void measure(Display* display, int damageEvent, const std::string& program,
             const std::string& folder, std::size_t size, int runs) {
    const std::string file = folder + "/books.txt";
    bench::writeCatalogue(file, size);
    ageFile(file);
    // Warms the page cache for the file and the program, as the runs after it find them.
    freshCatalogueWork(file);
    startProgram(display, damageEvent, program, folder);
    std::vector<CatalogueWork> works;
    std::vector<Start> starts;
    for (int run = 0; run < runs; ++run) {
        works.push_back(freshCatalogueWork(file));
        ageFile(file);
        starts.push_back(startProgram(display, damageEvent, program, folder));
    }
    std::printf("%zu books\n", size);
    std::vector<double> floors, copies, mapped, listed, afterMap, peaks;
    for (int run = 0; run < runs; ++run) {
        const CatalogueWork& work = works[static_cast<std::size_t>(run)];
        const Start& started = starts[static_cast<std::size_t>(run)];
        std::printf("  run %d: window mapped %7.1f ms   first row %7.1f ms (+%.1f)"
                    "   load + genres %7.1f ms (%.1f + %.1f)   copy %6.1f ms   peak %4.0f MiB\n",
                    run + 1, started.mapped, started.listed, started.listed - started.mapped,
                    work.floor(), work.load, work.genres, work.copy, started.peakMiB);
        floors.push_back(work.floor());
        copies.push_back(work.copy);
        mapped.push_back(started.mapped);
        listed.push_back(started.listed);
        afterMap.push_back(started.listed - started.mapped);
        peaks.push_back(started.peakMiB);
    }
    const double floor = median(floors);
    const double limit = 1.3 * floor + 300;
    std::printf("  window mapped, median          %7.1f ms   (min %.1f, max %.1f)\n",
                median(mapped), *std::min_element(mapped.begin(), mapped.end()),
                *std::max_element(mapped.begin(), mapped.end()));
    std::printf("  first row listed, median       %7.1f ms   (%.1f ms after the map)\n",
                median(listed), median(afterMap));
    std::printf("  load + genres, median          %7.1f ms   (a copy of the books %.1f ms)\n",
                floor, median(copies));
    std::printf("  1.3 x (load + genres) + 300 ms = %.1f ms: %s\n", limit,
                median(mapped) <= limit ? "within" : "over");
    std::printf("  first row within 100 ms of the map: %s\n",
                median(afterMap) <= 100 ? "within" : "over");
    std::printf("  peak resident memory, max      %7.0f MiB\n",
                *std::max_element(peaks.begin(), peaks.end()));
    std::fflush(stdout);
}

} // namespace

} // namespace folianto

using namespace folianto;

int main(int argc, char** argv) {
    // The allocator setting the program makes at its start (app/main.cc), so that the
    // catalogue's load here is the program's.
    ::mallopt(M_MXFAST, 0);
    std::string program = FOLIANTO_BUILT_PROGRAM;
    int runs = 3;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::stoi(arg.substr(7)));
        else if (arg.rfind("--catalogue-work=", 0) == 0) {
            const CatalogueWork work = catalogueWork(arg.substr(17));
            std::printf("%f %f %f\n", work.load, work.genres, work.copy);
            return 0;
        } else if (arg == "--timestamps")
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
    XSetErrorHandler(ignoreError);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
        fail("the display has no DAMAGE extension");
    char pattern[] = "/tmp/folianto-start-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        fail("cannot make a folder");
    std::printf("program %s\n", program.c_str());
    for (std::size_t size : sizes)
        measure(display, damageEvent, program, pattern, size, runs);
    std::filesystem::remove_all(pattern);
    XCloseDisplay(display);
    return 0;
}
