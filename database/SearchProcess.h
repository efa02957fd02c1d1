#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/BookSet.h"

class Search;
class SearchWaiter;

// Runs a search where the program can stop it: the patterns are built and matched in a child
// process, which sends back the positions of the matching books (SearchReply). The caller
// waits through the SearchWaiter it passes in; at the time limit, or when the waiter reports a
// stop, the child is killed.
// Whatever happens to the child, the caller's catalogue is never touched by it.
class SearchProcess {
public:
    // What the child runs; the default is Search::matches.
    using Matcher = std::function<std::vector<std::size_t>(const Search&, const BookSet&)>;

    static constexpr std::chrono::seconds defaultTimeLimit{10};

    // The search ran past its time limit and was stopped.
    class TooLong : public std::runtime_error {
    public:
        explicit TooLong(std::chrono::milliseconds limit) noexcept;
    };
    // The user stopped the search.
    class Stopped : public std::runtime_error {
    public:
        Stopped() noexcept;
    };
    // The child ended without an answer (a crash, for example a stack overflow in Boost.Regex).
    class Failed : public std::runtime_error {
    public:
        explicit Failed(const std::string& message) noexcept;
    };

    SearchProcess();
    SearchProcess(Matcher matcher, std::chrono::milliseconds timeLimit);

    // The books of catalogue that match. A plain-text query runs here at once. One with
    // unsupported constructs throws Search::Unsupported: the child finds them before any book
    // is matched (the default matcher's refusal). Boost.Regex's own failures come back as it
    // threw them: boost::regex_error for an invalid pattern, a std::runtime_error with its
    // text for its limits, std::bad_alloc.
    BookSet run(const Search& search, const BookSet& catalogue, SearchWaiter& waiter) const;

private:
    std::vector<std::size_t> runInChild(const Search& search, const BookSet& catalogue,
                                        SearchWaiter& waiter) const;

    Matcher matcher;
    std::chrono::milliseconds timeLimit;
};
