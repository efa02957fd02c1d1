#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/BookSet.h"

namespace folianto {

class Search;
class SearchWaiter;

// Runs a search where the program can stop it: a query of plain text is matched here at once;
// one that needs Boost.Regex has its patterns built and matched in a child process, which
// sends back the positions of the matching books (searchReply). The caller waits through the
// SearchWaiter it passes in; at the time limit, or when the waiter reports a stop, the child is
// killed.
// Whatever happens to the child, the caller's catalogue is never touched by it.
class SearchProcess {
public:
    // What the child runs; the default is Search::matches.
    using Matcher = std::function<std::vector<std::size_t>(const Search&, const BookSet&)>;

    // Boost.Regex bounds the work of each match, but not of a whole search, and in some
    // constructs not even of one: the child is stopped after this long, unless the program
    // gives another limit.
    static constexpr std::chrono::seconds defaultSearchTimeLimit{10};

    SearchProcess();
    SearchProcess(Matcher matcher, std::chrono::milliseconds searchTimeLimit);

    // The books of catalogue that match. A plain-text query runs here at once. Every failure
    // is a SearchFailure of its kind, std::bad_alloc aside: a query with unsupported
    // constructs (the child finds them before any book is matched: the default matcher's
    // refusal), an invalid pattern, Boost.Regex's limits, the time limit, a stop the waiter
    // reports, and the internal failures of the child and its pipe.
    BookSet run(const Search& search, const BookSet& catalogue, SearchWaiter& waiter) const;

private:
    std::vector<std::size_t> runInChild(const Search& search, const BookSet& catalogue,
                                        SearchWaiter& waiter) const;

    Matcher matcher;
    std::chrono::milliseconds searchTimeLimit;
};

}  // namespace folianto
