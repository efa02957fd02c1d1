// Times the catalogue in a network folder beside the same on a local disk: an add (the whole
// save: the lock, the look at what the server holds, the write and the rename) at 10,000 and
// 1,000,000 books, and the window's look at a file in a shared folder (PolledFile), once the
// file has settled and just after a save, when the look reads its bytes too. The shares are
// servers of the bench's own on 127.0.0.1, as the tests start them (sshd through sshfs, smbd
// through gvfs); run as root on a machine with /dev/fuse:
//   build/bench/share/folianto_share_bench [--adds=N] [--looks=N] [sizes...]
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/GeneratedCatalogue.h"
#include "core/Book.h"
#include "core/Database.h"
#include "core/PolledFile.h"
#include "database/TextDatabase.h"
#include "tests/app/NetworkShare.h"
#include "bench/Timing.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace bench {

namespace {

struct Options {
    int adds = 5;
    int looks = 20;
    std::vector<std::size_t> sizes;
};

// Where a catalogue lies: the folder written to on the server's side (or the disk), and the
// folder the program sees.
struct Place {
    std::string name;
    std::string written;
    std::string seen;
};

// The file's time set back a minute, on the server's side: as a catalogue looks that no one
// saved just now.
void settle(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    struct utimbuf times = {status.st_atime - 60, status.st_mtime - 60};
    ::utime(path.c_str(), &times);
}

void measure(const Place& place, std::size_t size, const Options& options);

// Measures, or says why the catalogue could not be opened or saved there.
void measureOrSay(const Place& place, std::size_t size, const Options& options) {
    try {
        measure(place, size, options);
    } catch (const Database::Error& error) {
        std::printf("  %-8s %9zu books: %s\n", place.name.c_str(), size, error.what());
    }
}

void measure(const Place& place, std::size_t size, const Options& options) {
    const std::string written = place.written + "/books.txt";
    writeCatalogue(written, size);
    std::vector<double> opens, adds, settledLooks, savedLooks;
    auto start = Clock::now();
    TextDatabase database(place.seen + "/books.txt");
    opens.push_back(millisecondsSince(start));
    for (int i = 0; i < options.adds; ++i) {
        Book book("Added on the share " + std::to_string(i), "Agnes Novak", "Poetry",
                  "bought today");
        start = Clock::now();
        if (!database.add(book)) {
            std::printf("  %s: an add was refused\n", place.name.c_str());
            return;
        }
        adds.push_back(millisecondsSince(start));
    }
    PolledFile polled(place.seen + "/books.txt");
    polled.changed();
    for (int i = 0; i < options.looks; ++i) {
        start = Clock::now();
        polled.changed();
        savedLooks.push_back(millisecondsSince(start));
    }
    settle(written);
    polled.changed();
    for (int i = 0; i < options.looks; ++i) {
        start = Clock::now();
        polled.changed();
        settledLooks.push_back(millisecondsSince(start));
    }
    std::printf("  %-8s %9zu books: open %8.1f ms, add (median of %d) %8.1f ms (max %.1f), "
                "look %6.2f ms settled, %8.1f ms just saved\n",
                place.name.c_str(), size, opens[0], options.adds, median(adds),
                *std::max_element(adds.begin(), adds.end()), median(settledLooks),
                median(savedLooks));
    std::fflush(stdout);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--adds=", 0) == 0)
            options.adds = std::max(1, std::atoi(arg.c_str() + 7));
        else if (arg.rfind("--looks=", 0) == 0)
            options.looks = std::max(1, std::atoi(arg.c_str() + 8));
        else
            options.sizes.push_back(static_cast<std::size_t>(std::atol(arg.c_str())));
    }
    if (options.sizes.empty())
        options.sizes = {10000, 1000000};
    return options;
}

} // namespace

} // namespace bench

} // namespace folianto

int main(int argc, char** argv) {
    using namespace folianto;
    using program::NetworkShare;
    const bench::Options options = bench::parse(argc, argv);
    const std::string why = NetworkShare::unavailable();
    if (!why.empty()) {
        std::fprintf(stderr, "folianto_share_bench: %s\n", why.c_str());
        return 1;
    }
    TempDir local;
    std::unique_ptr<NetworkShare> sshfs = NetworkShare::start(NetworkShare::Kind::sshfs);
    std::unique_ptr<NetworkShare> gvfs = NetworkShare::start(NetworkShare::Kind::gvfsSmb);
    for (const auto* share : {sshfs.get(), gvfs.get()})
        if (!share->failure().empty()) {
            std::fprintf(stderr, "folianto_share_bench: %s\n", share->failure().c_str());
            return 1;
        }
    const std::vector<bench::Place> places = {
        {"local", local.path(), local.path()},
        {"sshfs", sshfs->serverFolder(), sshfs->mount(0)},
        {"gvfs-smb", gvfs->serverFolder(), gvfs->mount(0)},
    };
    for (std::size_t size : options.sizes) {
        std::printf("%zu books\n", size);
        for (const auto& place : places)
            bench::measureOrSay(place, size, options);
    }
    return 0;
}
