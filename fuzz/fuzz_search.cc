// Fuzz target of the search (Search, the part that runs Boost.Regex).
//
// The input is a query of four patterns, "book", "author", "genre" and "misc", separated by
// the first three line breaks (the "misc" pattern is all the rest and may hold line breaks;
// missing patterns are empty). The query runs on a small fixed catalogue, built once. A
// pattern the search refuses (a SearchFailure of an unsupported construct) must say which
// construct it refuses, and is not applied; an input that runs for ever anywhere else is a
// construct the refusal misses, and shows as a libFuzzer timeout. Otherwise allowed are a
// result or a SearchFailure of an invalid pattern, with Boost.Regex's message, for a pattern
// that does not compile; nothing else, except Boost.Regex's own limit on matching work or
// memory (which Boost 1.74 reports as a plain std::runtime_error), as a SearchFailure of a
// match limit with Boost.Regex's text.
//
// An oracle that applies Boost.Regex directly, field by field in the same order, gives what
// the union rule asks for: the books of which at least one non-empty pattern matches
// somewhere in the same field, or the first failure. The search must return exactly those
// books, with their values, or fail in the same way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/SearchFailure.h"
#include "database/search/Search.h"
#include "fuzz/FuzzSupport.h"

namespace folianto {

namespace {

using namespace std::string_literals;

// Texts of several kinds: empty fields, blanks, characters that patterns treat specially,
// a carriage return, a NUL, bytes from 128 up (UTF-8 and not), and runs of one letter on
// which a pattern can backtrack heavily. No text is longer than 12 bytes. A pattern such as
// "(.|.|.)*(?!)" costs Boost.Regex 3 to the power of the text's length, and none of its limits
// bounds that: a failing negative look-ahead slips past perl_matcher's count of states. On a
// 20-byte text it would run for hours. Such a search ends at the program's time limit (see
// the search's tests). Here, with short texts and few repeats (maxOperators), every input that
// ends at all ends within the per-input limit. A timeout is then a construct that never ends.
const std::vector<Book>& catalogueBooks() {
    static const std::vector<Book> books = {
        Book("Dune", "F. Herbert", "SF", "first of 6"),
        Book("Dune Messiah", "F. Herbert", "SF", ""),
        Book("", "Anonymous", "", "no title"),
        Book("Foo (Bar)", "Tolkien", "Poetry", "[54] a.b*c+"),
        Book("The Hobbit", "J. R. R.", "Fantasy", "Back Again"),
        Book("Caf\xc3\xa9", "\xc3\x89mile Zola", "Roman", "UTF-8 \xe2\x82\xac"),
        Book("\xe9t\xe9", "\xff\xfe\x80", "Latin-1", "\xa0nbsp"),
        Book("   ", " ", "  ", " "),
        Book("crime", "agatha", "crime", "line\rreturn"),
        Book("Crime", "Agatha", "Crime", "nul\0byte"s),
        Book("aaaaaaaaaaaa", "", "Backtrack", "aaaaaaaaaaa!"),
        Book("\\1 $^ | {2}", "Perl", "Regex", "(?=x)(?!y)"),
    };
    return books;
}

// At most this many repeats and alternatives ("*", "+", "?" but "(?", "{", "|") in the four
// patterns together: with more, a pattern backtracks more steps than the per-input limit allows
// even on 12 bytes ("(a|a|a|a)*(?!)" on 12 letters is 16 million). Every construct of the syntax
// still fits, with three operators to spare.
constexpr int maxOperators = 3;

bool tooManyOperators(const std::string& bytes) {
    int operators = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '*' || c == '+' || c == '{' || c == '|' ||
            (c == '?' && (i == 0 || bytes[i - 1] != '(')))
            ++operators;
    }
    return operators > maxOperators;
}

// The catalogue, built once per process and never destroyed: libFuzzer may end the process
// from any thread.
const BookSet& catalogue() {
    static const BookSet* const books = [] {
        auto* built = new BookSet;
        for (const Book& book : catalogueBooks())
            if (!built->insert(book).second)
                fuzz::finding("the fixed catalogue has two books with the title " +
                              book.at("book"));
        return built;
    }();
    return *books;
}

Book parseQuery(const std::string& bytes) {
    std::array<std::string, 4> patterns;
    std::size_t position = 0;
    for (std::size_t i = 0; i < 4 && position <= bytes.size(); ++i) {
        std::size_t end = i == 3 ? std::string::npos : bytes.find('\n', position);
        if (end == std::string::npos) {
            patterns[i] = bytes.substr(position);
            break;
        }
        patterns[i] = bytes.substr(position, end - position);
        position = end + 1;
    }
    return Book(patterns[0], patterns[1], patterns[2], patterns[3]);
}

// How a query ends: the titles of the books found, or a failure of Boost.Regex.
struct Outcome {
    enum Kind { found, invalidPattern, matchingLimit } kind = found;
    std::set<std::string> titles; // when found
    std::string message;          // when failed
};

// Boost.Regex gives up a match that takes too much work or memory with a std::runtime_error
// (not a regex_error) carrying one of these two texts.
bool isMatchingLimit(const std::exception& error) {
    if (dynamic_cast<const boost::regex_error*>(&error) != nullptr ||
        dynamic_cast<const std::runtime_error*>(&error) == nullptr)
        return false;
    const boost::regex_traits<char> traits;
    const std::string message = error.what();
    return message == traits.error_string(boost::regex_constants::error_complexity) ||
           message == traits.error_string(boost::regex_constants::error_stack);
}

std::string describeOutcome(const Outcome& outcome) {
    switch (outcome.kind) {
    case Outcome::found:
        return std::to_string(outcome.titles.size()) + " books";
    case Outcome::invalidPattern:
        return "boost::regex_error \"" + outcome.message + "\"";
    case Outcome::matchingLimit:
        return "the matching limit \"" + outcome.message + "\"";
    }
    return "?";
}

Outcome oracle(const Book& query, const BookSet& books) {
    Outcome outcome;
    try {
        for (const auto& key : Book::keys()) {
            const std::string& pattern = query.at(key);
            if (pattern.empty())
                continue;
            const boost::regex expression(pattern, boost::regex::perl);
            // With the sub-matches kept, as a search keeps them: without, Boost stops at any
            // match and does less work, so that its limits would fall elsewhere.
            boost::smatch match;
            for (const Book& book : books)
                if (boost::regex_search(book.at(key), match, expression, boost::match_default))
                    outcome.titles.insert(book.at("book"));
        }
    } catch (const boost::regex_error& error) {
        return Outcome{Outcome::invalidPattern, {}, error.what()};
    } catch (const std::runtime_error& error) {
        if (!isMatchingLimit(error))
            throw;
        return Outcome{Outcome::matchingLimit, {}, error.what()};
    }
    return outcome;
}

// One input in this many is checked against the oracle (all of them when no pattern needs
// Boost.Regex). Applying every pattern twice halved the rate of inputs, and Boost.Regex's work
// is the same for both. The input's bytes choose which inputs, so that a finding replays.
constexpr std::uint32_t oracleEvery = 8;

std::uint32_t hashOf(const std::string& bytes) {
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

void check(const std::string& bytes) {
    if (tooManyOperators(bytes))
        return;
    const Book query = parseQuery(bytes);
    const BookSet& books = catalogue();
    if (query.empty())
        return; // the database answers an empty query with its catalogue, without a search
    const Search search(query);
    Outcome outcome;
    try {
        // The search refuses unsupported patterns itself, before it matches any book.
        for (std::size_t position : search.matches(books)) {
            if (position >= books.size())
                fuzz::finding("search returned a position past the catalogue");
            outcome.titles.insert(
                std::next(books.begin(), static_cast<long>(position))->at("book"));
        }
    } catch (const SearchFailure& error) {
        switch (error.kind()) {
        case SearchFailure::Kind::unsupported:
            if (error.detail().empty())
                fuzz::finding(std::string("a refusal that does not say what is not supported: ") +
                              error.what());
            return;
        case SearchFailure::Kind::invalidPattern:
            outcome = Outcome{Outcome::invalidPattern, {}, error.what()};
            break;
        case SearchFailure::Kind::matchLimit:
            if (!isMatchingLimit(error))
                fuzz::finding(std::string("search threw a run-time error: ") + error.what());
            outcome = Outcome{Outcome::matchingLimit, {}, error.what()};
            break;
        default:
            fuzz::finding(std::string("search failed in an unexpected way: ") + error.what());
        }
    } catch (const std::exception& error) {
        fuzz::finding(std::string("search threw an unexpected exception: ") + error.what());
    } catch (...) {
        fuzz::finding("search threw an exception of unknown type");
    }
    if (search.needsEngine() && hashOf(bytes) % oracleEvery != 0)
        return;
    // After the search, so that a hang in the matching shows in the search's stack.
    const Outcome expected = oracle(query, books);
    if (outcome.kind != expected.kind || outcome.titles != expected.titles ||
        outcome.message != expected.message)
        fuzz::finding("search gave " + describeOutcome(outcome) + " where Boost.Regex, " +
                      "applied directly, gives " + describeOutcome(expected));
}

} // namespace

}  // namespace folianto

using namespace folianto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        check(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception& error) {
        fuzz::finding(std::string("exception: ") + error.what());
    }
    return 0;
}
