#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/Book.h"
#include "core/BookSet.h"

namespace folianto {

// One query over a catalogue, run in the calling process: each non-empty field of the query
// is a Perl-style regular expression, and a book matches when at least one of them matches
// somewhere in the same field of the book.
class Search {
public:
    explicit Search(const Book& query);

    // True when some pattern needs Boost.Regex, false when every non-empty one is
    // plain text, found by a plain text search.
    bool needsEngine() const;
    // Throws SearchFailure (unsupported), naming the construct, for the first pattern that
    // uses one: a construct on which Boost.Regex can run for ever.
    void refuseUnsupported() const;
    // The positions (from 0, ascending, in catalogue order) of the matching books, once
    // refuseUnsupported() has passed. The fields are tried in book order. An invalid pattern
    // throws SearchFailure (invalidPattern, naming its field), a match beyond Boost.Regex's
    // limits on work or memory SearchFailure (matchLimit); memory run out std::bad_alloc.
    std::vector<std::size_t> matches(const BookSet& catalogue) const;

    // The construct of pattern that the search does not support, as the message names it;
    // empty when there is none. The pattern is built to find out: call it where a pattern
    // may be built (a hang is caught, a stack overflow is not).
    static std::string unsupportedConstruct(const std::string& pattern);
    // The books of catalogue at the given positions (from 0, ascending).
    static BookSet select(const BookSet& catalogue, const std::vector<std::size_t>& positions);

private:
    std::array<std::string, 4> patterns;
};

}  // namespace folianto
