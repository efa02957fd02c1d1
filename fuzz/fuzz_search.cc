// Fuzz target of TextDatabase::search.
//
// The input is a query of four patterns, "book", "author", "genre" and "misc", separated by
// the first three line breaks (the "misc" pattern is all the rest and may hold line breaks;
// missing patterns are empty). The query runs on a small fixed catalogue, the same database
// for every input. Allowed are a result or boost::bad_expression (boost::regex_error) for a
// pattern that does not compile; nothing else, except Boost.Regex's own limit on matching
// work or memory, which Boost 1.74 reports as a plain std::runtime_error. The catalogue must
// be the same afterwards.
//
// An oracle that applies Boost.Regex directly, field by field in the same order, gives what
// the union rule asks for: the books of which at least one non-empty pattern matches
// somewhere in the same field, the whole catalogue when all four patterns are empty; or the
// first failure. The search must return exactly those books, with their values, or fail in
// the same way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "Book.h"
#include "BookSet.h"
#include "FuzzSupport.h"
#include "TextDatabase.h"

namespace {

using namespace std::string_literals;

// Texts of several kinds: empty fields, blanks, characters that patterns treat specially,
// a carriage return, a NUL, bytes from 128 up (UTF-8 and not), and one longer field on which
// a pattern can backtrack heavily.
const std::vector<Book>& catalogueBooks() {
    static const std::vector<Book> books = {
        Book("Dune", "Frank Herbert", "Science Fiction", "first of six"),
        Book("Dune Messiah", "Frank Herbert", "Science Fiction", ""),
        Book("", "Anonymous", "", "a book without a title"),
        Book("Foo (Bar)", "J. R. R. Tolkien", "Poetry", "[1954] a.b*c+d?"),
        Book("The Hobbit", "J. R. R. Tolkien", "Fantasy", "There and Back Again"),
        Book("Caf\xc3\xa9 Society", "\xc3\x89mile Zola", "Roman", "UTF-8 \xe2\x82\xac"),
        Book("\xe9t\xe9", "\xff\xfe\x80", "Latin-1", "\xa0nbsp"),
        Book("   ", " ", "  ", " "),
        Book("crime", "agatha christie", "crime", "line\rreturn"),
        Book("Crime", "Agatha Christie", "Crime", "nul\0byte"s),
        // Short enough that one runaway match ends within the per-input time limit even under
        // the sanitizers; longer runs of one letter are the unit tests' matter.
        Book("aaaaaaaaaaaaaaaa", "", "Backtracking",
             std::string(200, 'a') + "!"),
        Book("\\1 $^ | {2,3}", "Perl", "Regex", "(?=x)(?!y)"),
    };
    return books;
}

struct Catalogue {
    TextDatabase* database;
    BookSet books;
};

// The database over the catalogue, built once per process.
Catalogue& catalogue() {
    static Catalogue built = [] {
        const std::string path = fuzz::scratchDirectory("folianto-fuzz-search") + "/books.txt";
        std::ofstream(path, std::ios::trunc).close();
        // Never destroyed: libFuzzer may end the process from any thread.
        auto* database = new TextDatabase(path);
        for (const Book& book : catalogueBooks())
            if (!database->add(book))
                fuzz::finding("the fixed catalogue has two books with the title " +
                              book.at("book"));
        return Catalogue{database, database->books()};
    }();
    return built;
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
    bool anyPattern = false;
    try {
        for (const auto& key : Book::keys()) {
            const std::string& pattern = query.at(key);
            if (pattern.empty())
                continue;
            anyPattern = true;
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
    if (!anyPattern)
        for (const Book& book : books)
            outcome.titles.insert(book.at("book"));
    return outcome;
}

bool sameBook(const Book& a, const Book& b) {
    for (const auto& key : Book::keys())
        if (a.at(key) != b.at(key))
            return false;
    return true;
}

void expectCatalogueUnchanged(Catalogue& held, const char* when) {
    const BookSet now = held.database->books();
    bool same = now.size() == held.books.size();
    for (auto a = now.begin(), b = held.books.begin(); same && a != now.end(); ++a, ++b)
        same = sameBook(*a, *b);
    if (!same)
        fuzz::finding(std::string("the catalogue changed ") + when);
}

void check(const Book& query) {
    Catalogue& held = catalogue();

    Outcome outcome;
    BookSet result;
    try {
        result = held.database->search(query);
    } catch (const TextDatabase::SearchTooLong&) {
        // A runaway pattern, stopped on time; applying it directly would take as long again.
        expectCatalogueUnchanged(held, "by a search that was stopped");
        return;
    } catch (const boost::regex_error& error) {
        outcome = Outcome{Outcome::invalidPattern, {}, error.what()};
    } catch (const std::runtime_error& error) {
        if (!isMatchingLimit(error))
            fuzz::finding(std::string("search threw a run-time error: ") + error.what());
        outcome = Outcome{Outcome::matchingLimit, {}, error.what()};
    } catch (const std::exception& error) {
        fuzz::finding(std::string("search threw an unexpected exception: ") + error.what());
    } catch (...) {
        fuzz::finding("search threw an exception of unknown type");
    }
    expectCatalogueUnchanged(held, outcome.kind == Outcome::found ? "by a search"
                                                                  : "by a search that failed");

    if (outcome.kind == Outcome::found) {
        for (const Book& book : result) {
            const auto stored = held.books.find(book);
            if (stored == held.books.end() || !sameBook(book, *stored))
                fuzz::finding("search returned a book that is not in the catalogue: " +
                              book.at("book"));
            outcome.titles.insert(book.at("book"));
        }
    }
    // After the search, so that a hang in the matching shows in the search's stack.
    const Outcome expected = oracle(query, held.books);
    if (outcome.kind != expected.kind || outcome.titles != expected.titles ||
        outcome.message != expected.message)
        fuzz::finding("search gave " + describeOutcome(outcome) + " where Boost.Regex, " +
                      "applied directly, gives " + describeOutcome(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        check(parseQuery(std::string(reinterpret_cast<const char*>(data), size)));
    } catch (const std::exception& error) {
        fuzz::finding(std::string("exception: ") + error.what());
    }
    return 0;
}
