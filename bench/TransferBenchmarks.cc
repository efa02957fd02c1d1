#include "bench/TransferBenchmarks.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench/Catalogues.h"
#include "bench/GeneratedCatalogue.h"
#include "database/exchange/CsvExport.h"
#include "database/exchange/CsvImport.h"
#include "database/file/SystemCalls.h"
#include "database/TextDatabase.h"

namespace folianto {

namespace bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    double seconds;
    double peakBytes;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs work in a child process of its own and returns the wall time that work measured and
// the child's peak resident memory (getrusage of the child through wait4), so that each
// operation's peak is its own: the benchmark process holds only file names when it forks.
Run inChild(const std::function<double()>& work) {
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("no pipe");
    pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("no fork");
    if (child == 0) {
        ::close(channel[0]);
        double seconds = -1;
        try {
            seconds = work();
        } catch (...) {
        }
        ssize_t written = ::write(channel[1], &seconds, sizeof seconds);
        ::_exit(written == sizeof seconds && seconds >= 0 ? 0 : 1);
    }
    ::close(channel[1]);
    double seconds = -1;
    ssize_t got = ::read(channel[0], &seconds, sizeof seconds);
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (got != sizeof seconds || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measured operation failed");
    return Run{seconds, static_cast<double>(usage.ru_maxrss) * 1024.0};
}

std::string scratch(std::size_t size) {
    return fs::path(Catalogues::instance().workingCopy(size)).parent_path().string();
}

// Folianto's own export of the generated catalogue of size books.
std::string ownExport(std::size_t size) {
    std::string path = scratch(size) + "/export-" + std::to_string(size) + ".csv";
    if (!fs::exists(path)) {
        const std::string& books = Catalogues::instance().generated(size);
        inChild([&] {
            csvExport::writeFile(TextDatabase::readCatalogue(books), "folianto", path, books,
                                 SystemCalls::real());
            return 0.0;
        });
    }
    return path;
}

// A Goodreads export of rows books: the generated catalogue's titles and authors with every
// column filled as Goodreads fills them, ISBNs as formulas, a review with commas and quotes
// and, in every tenth row, a line break.
std::string goodreadsFile(std::size_t rows) {
    std::string path = scratch(rows) + "/goodreads-" + std::to_string(rows) + ".csv";
    if (fs::exists(path))
        return path;
    const std::string& books = Catalogues::instance().generated(rows);
    inChild([&] {
        BookSet catalogue = TextDatabase::readCatalogue(books);
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF" "Book Id,Title,Author,Author l-f,Additional Authors,ISBN,ISBN13,"
               "My Rating,Average Rating,Publisher,Binding,Number of Pages,Year Published,"
               "Original Publication Year,Date Read,Date Added,Bookshelves,Bookshelves with "
               "positions,Exclusive Shelf,My Review,Spoiler,Private Notes,Read Count,Owned "
               "Copies\r\n";
        std::size_t id = 100000;
        for (const Book& book : catalogue) {
            ++id;
            const std::string number = std::to_string(id);
            out << number << ",\"" << book.at("book") << "\"," << book.at("author") << ",\""
                << book.at("author") << "\",,\"=\"\"0441" << number << "\"\"\",\"=\"\"978044"
                << number << "\"\"\"," << id % 6 << ",3.97,Ace Books,Paperback," << 200 + id % 500
                << ",2005,1965,2023/04/01,2022/12/24,\"" << book.at("genre")
                << ", favorites\",\"" << book.at("genre") << " (#3), favorites (#1)\",read,\""
                << "Spice, sand and \"\"worms\"\": " << book.at("misc")
                << (id % 10 == 0 ? "\r\nA second paragraph." : "") << "\",,,1,0\r\n";
        }
        return 0.0;
    });
    return path;
}

// A catalogue file of about the bytes of another file.
std::string booksOfTheSameBytes(const std::string& other, std::size_t rows) {
    std::string path = scratch(rows) + "/same-bytes-" + std::to_string(rows) + ".txt";
    if (fs::exists(path))
        return path;
    const auto bytes = fs::file_size(other);
    const auto perBook = fs::file_size(Catalogues::instance().generated(rows)) / rows;
    writeCatalogue(path, static_cast<std::size_t>(bytes / perBook));
    return path;
}

void report(benchmark::State& state, const Run& run, std::size_t bytes) {
    state.SetIterationTime(run.seconds);
    state.counters["peak_rss"] =
        benchmark::Counter(run.peakBytes, benchmark::Counter::kDefaults,
                           benchmark::Counter::OneK::kIs1024);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

std::size_t sizeOf(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

// The reference of an import: the load of a catalogue file.
void loadFile(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        Run run = inChild([&] {
            auto start = Clock::now();
            TextDatabase database(file);
            database.leaveFileAtEnd();
            return secondsSince(start);
        });
        report(state, run, fs::file_size(file));
    }
}

// An import into an empty folder: the file read, its books saved as books.txt.
void importFile(benchmark::State& state, const std::string& file) {
    const std::string folder = scratch(sizeOf(state)) + "/import";
    for (auto _ : state) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        Run run = inChild([&] {
            auto start = Clock::now();
            ImportedBooks books = csvImport::readFile(file);
            TextDatabase database(folder + "/books.txt");
            database.leaveFileAtEnd();
            database.addAll(books.books);
            return secondsSince(start);
        });
        report(state, run, fs::file_size(file));
    }
    fs::remove_all(folder);
}

void loadBooks(benchmark::State& state) {
    Catalogues::instance().dropShared();
    loadFile(state, Catalogues::instance().generated(sizeOf(state)));
}

void importOwn(benchmark::State& state) {
    Catalogues::instance().dropShared();
    importFile(state, ownExport(sizeOf(state)));
}

void loadSameBytes(benchmark::State& state) {
    Catalogues::instance().dropShared();
    loadFile(state, booksOfTheSameBytes(goodreadsFile(sizeOf(state)), sizeOf(state)));
}

void importGoodreads(benchmark::State& state) {
    Catalogues::instance().dropShared();
    importFile(state, goodreadsFile(sizeOf(state)));
}

// The reference of an export: the catalogue loaded, then saved (the save alone timed).
void saveBooks(benchmark::State& state) {
    Catalogues::instance().dropShared();
    const std::string file = Catalogues::instance().workingCopy(sizeOf(state));
    for (auto _ : state) {
        Run run = inChild([&] {
            TextDatabase database(file);
            database.leaveFileAtEnd();
            auto start = Clock::now();
            database.save();
            return secondsSince(start);
        });
        report(state, run, fs::file_size(file));
    }
}

// An export as `folianto --export` runs it: the catalogue read, the file written crash-safe;
// the writing alone timed, as the save is.
void exportBooks(benchmark::State& state) {
    Catalogues::instance().dropShared();
    const std::string file = Catalogues::instance().generated(sizeOf(state));
    const std::string out = scratch(sizeOf(state)) + "/exported.csv";
    for (auto _ : state) {
        Run run = inChild([&] {
            BookSet books = TextDatabase::readCatalogue(file);
            auto start = Clock::now();
            csvExport::writeFile(books, "folianto", out, file, SystemCalls::real());
            return secondsSince(start);
        });
        report(state, run, fs::file_size(out));
    }
    fs::remove(out);
}

} // namespace

void registerTransferBenchmarks() {
    struct Entry {
        const char* name;
        void (*function)(benchmark::State&);
        std::int64_t size;
    };
    for (const Entry& entry : {Entry{"transfer_load_books_txt", loadBooks, 1000000},
                               Entry{"transfer_import_own_csv", importOwn, 1000000},
                               Entry{"transfer_load_same_bytes", loadSameBytes, 100000},
                               Entry{"transfer_import_goodreads", importGoodreads, 100000},
                               Entry{"transfer_save", saveBooks, 1000000},
                               Entry{"transfer_export", exportBooks, 1000000}})
        benchmark::RegisterBenchmark(entry.name, entry.function)
            ->Arg(entry.size)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
}

} // namespace bench

}  // namespace folianto
