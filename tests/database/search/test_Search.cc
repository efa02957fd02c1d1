/*
 * Runs searches through TextDatabase and compares the titles found with expected lists. A query is
 * itself a Book whose four fields hold patterns instead of values. The fixture opens the same
 * eight books afresh for each test, and both parameterized suites build on it: one pairs patterns
 * with the titles they find, the other holds patterns that must be rejected. Two tests at the end
 * make their own catalogue, one costly enough to hit a time limit and one without books.
 */
#include <gtest/gtest.h>

#include "database/file/SystemCalls.h"
#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/SearchFailureKind.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace {

class SearchTest : public CatalogueFileTest {
protected:
    // Held by pointer so that a test can end the database early and then read the file it leaves
    // behind.
    std::unique_ptr<TextDatabase> database;

    void SetUp() override {
        // Four lines make a book: title, author, genre, misc, with an empty line for an empty
        // field. "Foo (Bar)" thus has no genre. The expected lists and the counts of 8 below
        // depend on these books.
        database = open("Dune\nFrank Herbert\nSF\n\n"
                        "Dune Messiah\nFrank Herbert\nSF\nsequel\n"
                        "Foo (Bar)\nA. Writer\n\nparentheses\n"
                        "Foo Bar\nB. Writer\nPoetry\n\n"
                        "The Hobbit\nJ. R. R. Tolkien\nFantasy\n\n"
                        "The Fall of Arthur\nJ. R. R. Tolkien\nPoetry\nverse\n"
                        "Leaves of Grass\nWalt Whitman\nPoetry\n1855\n"
                        "dune\nlower case\nSF\n\n");
    }

    std::string find(const char* book, const char* author, const char* genre, const char* misc) {
        return titles(database->search(Book(book, author, genre, misc)));
    }
};

} // namespace

namespace {

// A query's four patterns and the titles it finds.
struct Query {
    const char* name;
    // The expected titles are joined by commas in catalogue order, where capitals sort before
    // small letters, so "dune" comes last. An empty string means nothing is found.
    const char *book, *author, *genre, *misc, *titles;
};

class QueryTest : public SearchTest, public ::testing::WithParamInterface<Query> {};

} // namespace

TEST_P(QueryTest, MatchesAnywhereInTheFieldCaseSensitively) {
    const Query& c = GetParam();
    EXPECT_EQ(find(c.book, c.author, c.genre, c.misc), c.titles)
        << c.book << " | " << c.author << " | " << c.genre << " | " << c.misc;
}

// A book is found when at least one filled field matches, and it is listed once. In "twoFields",
// Tolkien finds two books and Poetry three; The Fall of Arthur is in both, which leaves four.
// Empty patterns take no part beside a filled one, or "Dune" alone would find all eight.
INSTANTIATE_TEST_SUITE_P(
    Patterns, QueryTest,
    ::testing::Values(
        Query{"anywhere", "Dune", "", "", "", "Dune,Dune Messiah"},
        Query{"anchored", "^Dune$", "", "", "", "Dune"},
        Query{"caseSensitive", "dune", "", "", "", "dune"},
        Query{"twoFields", "", "Tolkien", "Poetry", "",
              "Foo Bar,Leaves of Grass,The Fall of Arthur,The Hobbit"},
        Query{"onceFoundTwice", "Hobbit", "Hobbit", "", "", "The Hobbit"},
        Query{"anyCharacter", "", "", "", ".",
              "Dune Messiah,Foo (Bar),Leaves of Grass,The Fall of Arthur"},
        Query{"theEmptyGenreToo", "", "", ".*", "",
              "Dune,Dune Messiah,Foo (Bar),Foo Bar,Leaves of Grass,The Fall of Arthur,The "
              "Hobbit,dune"},
        Query{"aBlankIsAPattern", " ", "", "", "",
              "Dune Messiah,Foo (Bar),Foo Bar,Leaves of Grass,The Fall of Arthur,The Hobbit"},
        Query{"parenthesesGroup", "Foo (Bar)", "", "", "", "Foo Bar"},
        Query{"escapedParentheses", "Foo \\(Bar\\)", "", "", "", "Foo (Bar)"},
        Query{"alternativesAtTheStart", "^(?:The|Leaves) ", "", "", "",
              "Leaves of Grass,The Fall of Arthur,The Hobbit"},
        Query{"classAndCount", "", "", "", "[[:digit:]]{4}", "Leaves of Grass"},
        // A back-reference: a doubled letter.
        Query{"backReference", "(.)\\1", "", "", "",
              "Dune Messiah,Foo (Bar),Foo Bar,Leaves of Grass,The Fall of Arthur,The Hobbit"},
        Query{"noMatch", "no such title", "", "", "", ""}),
    CaseName());

TEST_F(SearchTest, EmptyQueryListsTheWholeCatalogue) {
    EXPECT_EQ(database->search(Book()).size(), 8u);
    EXPECT_EQ(find("", "", "", ""), titles(database->books()));
}

TEST_F(SearchTest, EachSearchReturnsOnlyItsOwnMatches) {
    EXPECT_EQ(find("Hobbit", "", "", ""), "The Hobbit");
    EXPECT_EQ(find("", "", "", ""), titles(database->books()));
    EXPECT_EQ(find("Grass", "", "", ""), "Leaves of Grass");
    // The title pattern is valid and would match, yet the bad author pattern fails the whole
    // search. The search after it must work as if this one had not happened.
    EXPECT_EQ(searchFailureOf([&] { database->search(Book("Dune", "(", "", "")); }),
              SearchFailure::Kind::invalidPattern);
    EXPECT_EQ(find("", "", "", "sequel"), "Dune Messiah");
}

namespace {

// A query with a pattern that is no valid expression.
struct Invalid {
    const char* name;
    Book query;
};

class InvalidPatternTest : public SearchTest, public ::testing::WithParamInterface<Invalid> {};

} // namespace

TEST_P(InvalidPatternTest, InvalidPatternThrowsAndChangesNothing) {
    EXPECT_EQ(searchFailureOf([&] { database->search(GetParam().query); }),
              SearchFailure::Kind::invalidPattern);
    EXPECT_EQ(database->books().size(), 8u);
    // The database ends before the file is read again, so the count below also covers anything
    // written on closing.
    database.reset();
    EXPECT_EQ(TextDatabase(path).books().size(), 8u);
}

// Each case puts its bad pattern in a different field, so all four fields are covered. In "a{2,1}"
// the minimum count exceeds the maximum.
INSTANTIATE_TEST_SUITE_P(
    Patterns, InvalidPatternTest,
    ::testing::Values(Invalid{"unclosedParenthesis", Book("(", "", "", "")},
                      Invalid{"unclosedBracket", Book("", "[abc", "", "")},
                      Invalid{"countsReversed", Book("", "", "a{2,1}", "")},
                      Invalid{"nothingToRepeat", Book("", "", "", "*")}),
    CaseName());

TEST(SearchRunaway, IsStoppedAndTheNextSearchWorks) {
    // Each of these titles costs the engine about a second with this pattern, and the
    // engine's own bound never stops it: without a bound of its own the search runs for
    // minutes. The database is given a short limit, and its message names it.
    TempDir dir;
    std::string content;
    // The numbers 1000 to 1199 keep the 200 titles distinct. The four line breaks end the title
    // and leave the other three fields empty.
    for (int i = 0; i < 200; ++i)
        content += std::string(21, 'a') + " " + std::to_string(1000 + i) + "\n\n\n\n";
    writeFile(dir.file("books.txt"), content);
    // The file calls and waits come before the time limit in the parameter list, so they must be
    // given to set it.
    TextDatabase database(dir.file("books.txt"), SystemCalls::real(), FileWaits(),
                          std::chrono::milliseconds(100));
    try {
        // (?!) can never match, so the engine goes on trying other ways to split the run of a's
        // between the nested repeats.
        database.search(Book("(a*)*(?!)", "", "", ""));
        FAIL() << "the search was not stopped";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::timeLimit);
        EXPECT_STREQ(error.what(),
                     "the search was stopped after 100 milliseconds: the pattern takes too long "
                     "to match");
    }
    EXPECT_EQ(database.books().size(), 200u);
    // Only the last title ends in 1199. The same database object answers, still under its 100
    // millisecond limit.
    EXPECT_EQ(database.search(Book("1199$", "", "", "")).size(), 1u);
}

TEST(SearchEmptyCatalogue, FindsNothing) {
    TempDir dir;
    TextDatabase database(dir.file("books.txt"));
    EXPECT_TRUE(database.search(Book()).empty());
    // ".*" matches even empty text, so only the lack of books can make this result empty.
    EXPECT_TRUE(database.search(Book(".*", "", "", "")).empty());
}

}  // namespace folianto
