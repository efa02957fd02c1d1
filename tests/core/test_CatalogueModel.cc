// Random sequences of user actions through the controller and the text database, checked
// step by step against a model of a few lines: a map from titles to books.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "core/Database.h"
#include "core/Gui.h"
#include "core/SameBooks.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"
#include "tests/support/SearchFailureKind.h"

namespace folianto {

namespace {

using Model = std::map<std::string, Book>; // std::map orders std::string byte by byte

// A display that remembers what it was last told.
class LastShown : public Gui {
public:
    void showBooks(const BookSet& books) override {
        shown = books;
        ++showBooksCalls;
    }
    // The list has to arrive whole through showBooks, so a single row added by the controller
    // fails the test.
    void addBookRow(const Book&) override {
        ADD_FAILURE() << "the controller appended a row itself";
    }
    void setGenres(GenreSet genres) override {
        this->genres = genres;
        ++setGenresCalls;
    }
    void showMessage(const std::string& text) override {
        messages.push_back(text);
    }
    SearchWaiter* searchWaiter() override {
        return nullptr;
    }

    // Called at the start of each step, so that a count of 1 afterwards belongs to that step alone
    // and old contents cannot pass for new ones.
    void forget() {
        shown.clear();
        genres.clear();
        messages.clear();
        showBooksCalls = setGenresCalls = 0;
    }

    BookSet shown;
    GenreSet genres;
    std::vector<std::string> messages;
    int showBooksCalls = 0, setGenresCalls = 0;
};

// Texts drawn to hurt: empty, blanks, bytes from 128 up, expression characters, line
// breaks, very long values; titles from a small pool so that they collide.
class Texts {
public:
    explicit Texts(unsigned seed) : random(seed) {}

    // One title in six is any value, long or with a line break; the rest come from the pool of
    // thirteen, so that adds meet titles already there and deletes find something to delete.
    std::string title() {
        static const char* const pool[] = {"",      " ",       "Dune",   "dune",   "Dune ",
                                           "a.b",   "(x)",     "\xc3\xa9t\xc3\xa9", "\xff",
                                           "[",     "Z\tZ",    "two\nlines",       "*"};
        if (pick(6) == 0)
            return value();
        return pool[pick(std::size(pool))];
    }

    // Four of the eight draws are special values; the other four give up to seven bytes of the
    // alphabet. These are picked singly, so the two bytes of an accented letter can come apart.
    std::string value() {
        switch (pick(8)) {
        case 0: return "";
        case 1: return std::string(1 + pick(3), ' ');
        case 2: return std::string(10000 + pick(5000), 'v');
        case 3: return "line\nbreak";
        default: {
            static const char alphabet[] = "abAB .*+?()[]{}|^$\\\t\x80\xc3\xa9\xff-";
            std::string text;
            // The alphabet's size less one leaves out the literal's closing zero byte.
            for (std::size_t n = pick(8); n > 0; --n)
                text += alphabet[pick(sizeof alphabet - 1)];
            return text;
        }
        }
    }

    // A pattern: mostly valid, sometimes not; none that backtracks for long.
    std::string pattern() {
        // Three of the twenty, "(", "[" and "*", are invalid. A query draws four patterns, so
        // about half the queries (0.85 to the fourth power, 0.52) are valid and both outcomes are
        // well covered.
        static const char* const pool[] = {"",  "",   "",   "a",     "^D",   "e$",   ".",
                                           " ", ".*", "\\(", "(",    "[",    "a|b",  "[[:alpha:]]",
                                           "\xc3\xa9", "^$", "(?=a)", "a{1,2}", "(a)\\1", "*"};
        return pool[pick(std::size(pool))];
    }

    // Gives 0 to n - 1, as the distribution includes both its ends. n must be at least 1: with 0
    // the subtraction would wrap round to the largest value.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    }

private:
    // Every draw advances this one generator, so a draw added or removed anywhere changes all that
    // follows it, for every seed.
    std::mt19937 random;
};

// The file gives each value a line of its own, so a line break inside one would shift all the
// lines after it. The test asks this beforehand to know whether an add must throw.
bool holdsLineBreak(const Book& book) {
    for (const auto& key : Book::keys())
        if (book.at(key).find('\n') != std::string::npos)
            return true;
    return false;
}

BookSet asSet(const Model& model) {
    BookSet books;
    for (const auto& [title, book] : model)
        books.insert(book);
    return books;
}

GenreSet genresOf(const Model& model) {
    GenreSet genres;
    for (const auto& entry : model)
        genres.insert(entry.second.get("genre"));
    return genres;
}

// Four lines to a book, books in the map's byte order of titles; a book with four empty values is
// four bare line ends, and an empty model an empty file.
std::string fileOf(const Model& model) {
    std::string content;
    for (const auto& entry : model)
        for (const auto& key : Book::keys())
            content += entry.second.get(key) + "\n";
    return content;
}

// What a search should find, or false when one of its patterns is invalid.
bool expectedSearch(const Model& model, const Book& query, BookSet& found) {
    // A book is found when any one of the filled patterns matches somewhere in its field. An empty
    // pattern is skipped, not taken to match everything; only when all are empty is the whole
    // catalogue found. On false, found may hold the matches of earlier fields and must not be
    // used.
    found.clear();
    bool any = false;
    for (const auto& key : Book::keys()) {
        const std::string pattern = query.get(key);
        if (pattern.empty())
            continue;
        any = true;
        boost::regex expression;
        try {
            expression.assign(pattern, boost::regex::perl);
        } catch (const boost::regex_error&) {
            return false;
        }
        // A book that matches in two fields is inserted twice, and the set keeps it once.
        for (const auto& entry : model)
            if (boost::regex_search(entry.second.get(key), expression))
                found.insert(entry.second);
    }
    if (!any)
        found = asSet(model);
    return true;
}

} // namespace

// The thousand sequences, seeds 1 to 1000, in ten runs of a hundred seeds that CTest can run side
// by side: under the sanitizers the whole thousand takes minutes in one test.
struct Seeds {
    std::string name;
    int first, last;
};

// Both ends of a run are included: the first is 1 to 100, the last 901 to 1000.
std::vector<Seeds> seedRuns() {
    std::vector<Seeds> runs;
    for (int first = 1; first <= 1000; first += 100)
        runs.push_back({"seeds " + std::to_string(first) + " to " + std::to_string(first + 99),
                        first, first + 99});
    return runs;
}

void PrintTo(const Seeds& seeds, std::ostream* out) { *out << seeds.name; }

class CatalogueModel : public ::testing::TestWithParam<Seeds> {};

TEST_P(CatalogueModel, RandomSequencesAgreeWithTheModel) {
    // Saves fsync; a memory file system keeps thousands of them quick where there is one.
    TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "");
    // The controller is given no path and the test names books.txt bare, so both depend on this
    // folder being the current one.
    WorkingDirectory cwd(dir.path());
    const Seeds& seeds = GetParam();
    const int steps = 40;
    int stepsRun = 0, saves = 0, booksLost = 0;

    for (int seed = seeds.first; seed <= seeds.last; ++seed) {
        std::filesystem::remove("books.txt");
        Texts texts(static_cast<unsigned>(seed));
        Model model;
        // Declared before the controller, so that it outlives it, also when a failure returns
        // early.
        LastShown gui;
        auto controller = std::make_unique<Controller>();
        controller->setGui(&gui);
        std::ostringstream history;

        for (int step = 0; step < steps; ++step, ++stepsRun) {
            gui.forget();
            // Of ten draws, 0 to 3 add, 4 and 5 delete, 6 and 7 search, 8 updates and 9 restarts.
            std::size_t action = texts.pick(10);
            Book book(texts.title(), texts.value(), texts.value(), texts.value());
            std::string title = book.get("book");
            history << step << ": action " << action << " title '" << title << "'\n";
            // Printed only with a failure: the seed and the titles up to this step, enough to
            // follow the sequence again.
            SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + history.str());

            if (action <= 3) { // add entry
                // The line break is looked at first, as it must throw even where the title is
                // taken; a taken title alone returns without an exception.
                if (holdsLineBreak(book) || model.count(title)) {
                    // Refused, or failed: the list shows the catalogue again, unchanged.
                    if (holdsLineBreak(book))
                        EXPECT_THROW(controller->add(book), Database::Error);
                    else
                        controller->add(book);
                    ASSERT_EQ(gui.showBooksCalls, 1);
                    EXPECT_TRUE(SameBooks()(gui.shown, asSet(model)));
                    EXPECT_EQ(gui.genres, genresOf(model));
                } else {
                    controller->add(book);
                    model.emplace(title, book);
                    ASSERT_EQ(gui.showBooksCalls, 1);
                    EXPECT_TRUE(SameBooks()(gui.shown, asSet(model)));
                    EXPECT_EQ(gui.genres, genresOf(model));
                    // Every successful add is on disk at once.
                    EXPECT_EQ(readFile("books.txt"), fileOf(model));
                }
            } else if (action <= 5) { // delete entry
                // Only the title counts: the book's other values are freshly drawn and rarely
                // those stored. A title not in the catalogue still has the list shown once.
                controller->remove(book);
                model.erase(title);
                ASSERT_EQ(gui.showBooksCalls, 1);
                EXPECT_TRUE(SameBooks()(gui.shown, asSet(model)));
                EXPECT_EQ(gui.genres, genresOf(model));
            } else if (action <= 7) { // search
                Book query(texts.pattern(), texts.pattern(), texts.pattern(), texts.pattern());
                BookSet expected;
                if (expectedSearch(model, query, expected)) {
                    controller->search(query);
                    ASSERT_EQ(gui.showBooksCalls, 1);
                    EXPECT_TRUE(SameBooks()(gui.shown, expected));
                } else {
                    EXPECT_EQ(searchFailureOf([&] { controller->search(query); }),
                              SearchFailure::Kind::invalidPattern);
                    // A refused search leaves the list on display as it was, and neither outcome
                    // touches the genres.
                    EXPECT_EQ(gui.showBooksCalls, 0);
                }
                EXPECT_EQ(gui.setGenresCalls, 0);
            } else if (action == 8) { // update entry
                // The model stays as it is, so an update that did change the catalogue would show
                // at a later comparison.
                controller->update(book);
                EXPECT_EQ(gui.messages,
                          std::vector<std::string>{"sorry, but this feature isn't implemented yet"});
            } else { // quit and start again
                // The old controller goes before the file is read and the new one made. Assigning
                // over it directly would build the new one while the old still lived.
                controller.reset();
                ++saves;
                std::string file = readFile("books.txt");
                EXPECT_EQ(file, fileOf(model));
                if (file != fileOf(model))
                    ++booksLost;
                controller = std::make_unique<Controller>();
                controller->setGui(&gui);
                // The display was emptied when the step began, so these books and genres come from
                // the new controller's setGui, read back from the file.
                EXPECT_TRUE(SameBooks()(gui.shown, asSet(model)));
                EXPECT_EQ(gui.genres, genresOf(model));
            }
            // Once program and model disagree, later steps would only repeat the failure, so the
            // first one ends the run, its remaining seeds included.
            if (HasFatalFailure() || HasNonfatalFailure())
                return;
        }
        // Ends the sequence as a restart does, so that changes since the last one, deletes among
        // them, are compared on disk too.
        controller.reset();
        EXPECT_EQ(readFile("books.txt"), fileOf(model)) << "seed " << seed;
    }
    std::cout << seeds.last - seeds.first + 1 << " sequences, " << stepsRun << " steps, "
              << saves << " restarts; files that lost a book: " << booksLost << "\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, CatalogueModel, ::testing::ValuesIn(seedRuns()), CaseName());

}  // namespace folianto
