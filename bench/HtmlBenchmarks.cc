/*
 * Times htmlText::plain on long texts made by repeating a short piece. The text is built once
 * before the timed loop, so the measured time is that of the conversion, and the byte count lets
 * the library report a rate.
 */
#include "bench/HtmlBenchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "database/exchange/HtmlText.h"

namespace folianto {

namespace bench {
namespace {

// piece repeated to size bytes.
std::string repeated(const std::string& piece, std::size_t size) {
    std::string text;
    // The loop overshoots by less than one piece, and the extra room covers that without a
    // reallocation. An empty piece would make the loop endless.
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    // Cuts to the exact size, possibly in the middle of a tag or reference.
    text.resize(size);
    return text;
}

const char* const reviewPiece =
    "<p>The first chapters are <em>slow</em>, and the map &amp; the glossary help.<br/>"
    "Then the &quot;spice&quot; takes over &mdash; I read the rest in two nights.</p>"
    "<div>Four stars &#9733; for the world, fewer for the prose&hellip;</div>\n";

void plain(benchmark::State& state, const std::string& piece) {
    const std::string html = repeated(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(htmlText::plain(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(html.size()));
}

} // namespace

void registerHtmlBenchmarks() {
    struct Entry {
        const char* name;
        std::string piece;
    };
    for (const Entry& entry :
         {Entry{"html_plain_ampersands", "&a"}, Entry{"html_plain_less_thans", "<a"},
          Entry{"html_plain_review", reviewPiece}}) {
        // The callback runs after this function has returned and its entries are gone, so it
        // captures a copy.
        const std::string piece = entry.piece;
        benchmark::RegisterBenchmark(entry.name,
                                     [piece](benchmark::State& state) { plain(state, piece); })
            ->Arg(400000)
            ->Arg(1600000)
            ->Arg(3200000)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace bench

}  // namespace folianto
