#include "bench/CatalogueBenchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/Catalogues.h"
#include "bench/GeneratedCatalogue.h"
#include "bench/Memory.h"
#include "database/file/BookFile.h"
#include "database/TextDatabase.h"

namespace folianto {

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t sizeOf(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

void reportPeak(benchmark::State& state) {
    state.counters["peak_rss"] =
        benchmark::Counter(static_cast<double>(peakResidentBytes()),
                           benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
}

// What the resident set grew by while a catalogue was loaded, per book.
class ResidentGrowth {
public:
    void start() {
        releaseFreeMemory();
        before = residentBytes();
    }
    void stop(std::size_t books) {
        total += (static_cast<double>(residentBytes()) - static_cast<double>(before)) /
                 static_cast<double>(books);
        ++count;
    }
    void report(benchmark::State& state) const {
        if (count > 0)
            state.counters["rss_per_book"] = total / static_cast<double>(count);
    }

private:
    std::size_t before = 0;
    double total = 0;
    int count = 0;
};

// The ordering of a literal reading of the catalogue's rules: both titles copied out through
// get() for every comparison.
struct CopyingLess {
    bool operator()(const Book& a, const Book& b) const { return a.get("book") < b.get("book"); }
};

// The reference for load: every record read with the catalogue's own reader and inserted
// without a hint into a set under the copying order.
void loadLiteral(benchmark::State& state) {
    Catalogues& catalogues = Catalogues::instance();
    catalogues.dropShared();
    const std::string& file = catalogues.generated(sizeOf(state));
    ResidentGrowth growth;
    std::size_t loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        growth.start();
        state.ResumeTiming();
        auto start = Clock::now();
        auto catalogue = std::make_unique<std::set<Book, CopyingLess>>();
        {
            std::ifstream in(file);
            Book book;
            while (in >> book)
                catalogue->insert(book);
        }
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming(); // keeps the measuring and freeing out of the CPU time as well
        growth.stop(sizeOf(state));
        loaded = catalogue->size();
        catalogue.reset();
        state.ResumeTiming();
    }
    growth.report(state);
    state.counters["books"] = static_cast<double>(loaded);
    reportPeak(state);
}

void load(benchmark::State& state) {
    Catalogues& catalogues = Catalogues::instance();
    catalogues.dropShared();
    std::string file = catalogues.workingCopy(sizeOf(state));
    ResidentGrowth growth;
    for (auto _ : state) {
        state.PauseTiming();
        growth.start();
        state.ResumeTiming();
        auto start = Clock::now();
        auto database = std::make_unique<TextDatabase>(file);
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        growth.stop(sizeOf(state));
        database.reset(); // saves the same books back, untimed
        state.ResumeTiming();
    }
    growth.report(state);
    reportPeak(state);
}

// The same, from a file of the same size whose records are not in title order.
void loadUnordered(benchmark::State& state) {
    Catalogues& catalogues = Catalogues::instance();
    catalogues.dropShared();
    std::string file = catalogues.workingCopy(sizeOf(state)) + ".unordered";
    ResidentGrowth growth;
    for (auto _ : state) {
        state.PauseTiming();
        writeCatalogue(file, sizeOf(state), false); // the last run's save put it in order
        growth.start();
        state.ResumeTiming();
        auto start = Clock::now();
        auto database = std::make_unique<TextDatabase>(file);
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        growth.stop(sizeOf(state));
        database.reset();
        state.ResumeTiming();
    }
    growth.report(state);
    reportPeak(state);
}

void save(benchmark::State& state) {
    TextDatabase& database = Catalogues::instance().shared(sizeOf(state));
    for (auto _ : state) {
        auto start = Clock::now();
        database.save();
        state.SetIterationTime(secondsSince(start));
    }
    reportPeak(state);
}

void add(benchmark::State& state) {
    const std::size_t size = sizeOf(state);
    std::vector<std::string> titles = sampleTitles(Catalogues::instance().generated(size), 64);
    TextDatabase& database = Catalogues::instance().shared(size);
    std::size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Book book(titles[added % titles.size()] + " (new " + std::to_string(added) + ")",
                  "Agnes Novak", "Poetry", "bought today");
        state.ResumeTiming();
        auto start = Clock::now();
        bool inserted = database.add(book);
        state.SetIterationTime(secondsSince(start));
        if (!inserted) {
            state.SkipWithError("a new title was refused");
            break;
        }
        state.PauseTiming();
        database.remove(book); // back as it was, untimed; a removal writes nothing
        ++added;
        state.ResumeTiming();
    }
    reportPeak(state);
}

// Removes a different book each iteration, spread over the catalogue; the database is
// dropped afterwards, since only an add could bring the books back.
void remove(benchmark::State& state) {
    const std::size_t size = sizeOf(state);
    std::vector<std::string> titles =
        sampleTitles(Catalogues::instance().generated(size),
                     static_cast<std::size_t>(state.max_iterations));
    std::vector<Book> queries;
    for (const auto& title : titles)
        queries.emplace_back(title, "", "", "");
    TextDatabase& database = Catalogues::instance().shared(size);
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == queries.size()) {
            state.SkipWithError("more iterations than sampled titles");
            break;
        }
        auto start = Clock::now();
        std::size_t removed = database.remove(queries[next++]);
        state.SetIterationTime(secondsSince(start));
        if (removed != 1) {
            state.SkipWithError("a catalogue title was not removed");
            break;
        }
    }
    Catalogues::instance().dropShared();
    reportPeak(state);
}

void search(benchmark::State& state, const Book& query) {
    TextDatabase& database = Catalogues::instance().shared(sizeOf(state));
    std::size_t matches = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        BookSet result = database.search(query);
        state.SetIterationTime(secondsSince(start));
        matches = result.size();
        state.PauseTiming();
        result = BookSet();
        state.ResumeTiming();
    }
    state.counters["matches"] = static_cast<double>(matches);
    reportPeak(state);
}

void searchOneField(benchmark::State& state) {
    search(state, oneFieldQuery());
}

void searchFourFields(benchmark::State& state) {
    search(state, fourFieldQuery());
}

void booksCopy(benchmark::State& state) {
    TextDatabase& database = Catalogues::instance().shared(sizeOf(state));
    for (auto _ : state) {
        auto start = Clock::now();
        BookSet copy = database.books();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        copy = BookSet();
        state.ResumeTiming();
    }
    reportPeak(state);
}

void genres(benchmark::State& state) {
    TextDatabase& database = Catalogues::instance().shared(sizeOf(state));
    std::size_t count = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        GenreSet result = database.genres();
        state.SetIterationTime(secondsSince(start));
        count = result.size();
    }
    state.counters["genres"] = static_cast<double>(count);
    reportPeak(state);
}

// The genres of a catalogue just loaded, counted book by book; later calls answer from the
// count that adds and removals keep (genres above).
void genresFirst(benchmark::State& state) {
    Catalogues& catalogues = Catalogues::instance();
    catalogues.dropShared();
    std::string file = catalogues.workingCopy(sizeOf(state));
    std::size_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<TextDatabase>(file);
        state.ResumeTiming();
        auto start = Clock::now();
        GenreSet result = database->genres();
        state.SetIterationTime(secondsSince(start));
        count = result.size();
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    state.counters["genres"] = static_cast<double>(count);
    reportPeak(state);
}

enum class Cost { Light, Heavy, Removals };

struct Entry {
    const char* name;
    void (*function)(benchmark::State&);
    Cost cost;
};

// In run order within a size: the two loads first, with no other catalogue in memory.
const Entry entries[] = {
    {"load_literal", loadLiteral, Cost::Heavy},
    {"load", load, Cost::Heavy},
    {"load_unordered", loadUnordered, Cost::Heavy},
    {"save", save, Cost::Heavy},
    {"add", add, Cost::Heavy},
    {"search_one_field", searchOneField, Cost::Light},
    {"search_four_fields", searchFourFields, Cost::Light},
    {"books_copy", booksCopy, Cost::Light},
    {"genres", genres, Cost::Light},
    {"genres_first", genresFirst, Cost::Heavy},
    {"remove", remove, Cost::Removals},
};

} // namespace

// Every benchmark times the operation alone with a steady clock (manual time), so that its
// time is wall time, file reads, writes and fsync included, while the setup and the freeing
// around it stay out (they are also kept out of the CPU column with PauseTiming). The sizes
// of a million books run a few iterations only.
void registerCatalogueBenchmarks() {
    constexpr std::int64_t largest = 1000000;
    for (std::int64_t size : {std::int64_t{10000}, std::int64_t{100000}, largest}) {
        for (const Entry& entry : entries) {
            auto* registered = benchmark::RegisterBenchmark(entry.name, entry.function);
            registered->Arg(size)->UseManualTime()->Unit(benchmark::kMillisecond);
            if (entry.cost == Cost::Removals)
                registered->Iterations(1000)->Unit(benchmark::kMicrosecond);
            else if (size == largest)
                entry.cost == Cost::Heavy ? registered->Iterations(3) : registered->MinTime(1.0);
        }
    }
}

} // namespace bench

}  // namespace folianto
