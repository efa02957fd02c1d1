/*
 * Opens a small catalogue through TextDatabase and checks which titles a query of four regular
 * expressions, one for each text of a book, brings back. The fixture fills the file and keeps the
 * database in a pointer, so that a test can destroy it and read the file again. Further tests
 * build their own catalogue, one to meet the time limit with a costly pattern and one with no
 * books. Failed searches are followed by further checks, since a failure must leave the database
 * usable.
 */
#include <gtest/gtest.h>

#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/SearchFailureKind.h"
#include "tests/support/TempDir.h"

namespace {

class SearchTest : public CatalogueFileTest {
protected:
    std::unique_ptr<TextDatabase> database;

    void SetUp() override {
        database = open("Dune\nFrank Herbert\nSF\n\n"
                        "Dune Messiah\nFrank Herbert\nSF\nsequel\n"
                        "Foo (Bar)\nA. Writer\n\nparentheses\n"
                        "Foo Bar\nB. Writer\nPoetry\n\n"
                        "The Hobbit\nJ. R. R. Tolkien\nFantasy\n\n"
                        "The Fall of Arthur\nJ. R. R. Tolkien\nPoetry\nverse\n"
                        "Leaves of Grass\nWalt Whitman\nPoetry\n1855\n"
                        "dune\nlower case\nSF\n\n");
    }

    // The four patterns travel in a Book, and the matches come back as one comma-separated string,
    // so a whole result compares with a literal.
    std::string find(const char* book, const char* author, const char* genre, const char* misc) {
        return titles(database->search(Book(book, author, genre, misc)));
    }
};

} // namespace

TEST_F(SearchTest, MatchesAnywhereInTheFieldCaseSensitively) {
    struct Case {
        const char *book, *author, *genre, *misc, *titles;
    };
    // A book matches when one of the non-empty patterns is found in its own field: Tolkien or
    // Poetry gives four titles, not just the one book that has both. An empty pattern is left out,
    // or it would match everything. Expected titles stand in byte order, which puts "dune" after
    // "The Hobbit".
    const Case cases[] = {
        {"Dune", "", "", "", "Dune,Dune Messiah"},
        {"^Dune$", "", "", "", "Dune"},
        {"dune", "", "", "", "dune"},
        {"", "Tolkien", "Poetry", "", "Foo Bar,Leaves of Grass,The Fall of Arthur,The Hobbit"},
        {"Hobbit", "Hobbit", "", "", "The Hobbit"},                  // once, found twice
        {"", "", "", ".", "Dune Messiah,Foo (Bar),Leaves of Grass,The Fall of Arthur"},
        {"", "", ".*", "", "Dune,Dune Messiah,Foo (Bar),Foo Bar,Leaves of Grass,The Fall of "
                           "Arthur,The Hobbit,dune"},                 // the empty genre too
        {" ", "", "", "", "Dune Messiah,Foo (Bar),Foo Bar,Leaves of Grass,The Fall of Arthur,"
                          "The Hobbit"},                              // a blank is a pattern
        {"Foo (Bar)", "", "", "", "Foo Bar"},
        {"Foo \\(Bar\\)", "", "", "", "Foo (Bar)"},
        {"^(?:The|Leaves) ", "", "", "", "Leaves of Grass,The Fall of Arthur,The Hobbit"},
        {"", "", "", "[[:digit:]]{4}", "Leaves of Grass"},
        {"(.)\\1", "", "", "", "Dune Messiah,Foo (Bar),Foo Bar,Leaves of Grass,The Fall of Arthur,"
                              "The Hobbit"}, // a back-reference: a doubled letter
        {"no such title", "", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.book, c.author, c.genre, c.misc), c.titles)
            << c.book << " | " << c.author << " | " << c.genre << " | " << c.misc;
}

TEST_F(SearchTest, EmptyQueryListsTheWholeCatalogue) {
    EXPECT_EQ(database->search(Book()).size(), 8u);
    EXPECT_EQ(find("", "", "", ""), titles(database->books()));
}

TEST_F(SearchTest, EachSearchReturnsOnlyItsOwnMatches) {
    EXPECT_EQ(find("Hobbit", "", "", ""), "The Hobbit");
    EXPECT_EQ(find("", "", "", ""), titles(database->books()));
    EXPECT_EQ(find("Grass", "", "", ""), "Leaves of Grass");
    // The title pattern alone would find books, but the broken author pattern fails the whole
    // query. The search after it must show neither those books nor the error.
    EXPECT_EQ(searchFailureOf([&] { database->search(Book("Dune", "(", "", "")); }),
              SearchFailure::Kind::invalidPattern);
    EXPECT_EQ(find("", "", "", "sequel"), "Dune Messiah");
}

TEST_F(SearchTest, InvalidPatternThrowsAndChangesNothing) {
    // One broken pattern for each field, so that none of the four goes unchecked: an open group,
    // an open bracket, a range with its bounds reversed and a repeat of nothing.
    for (const Book& query : {Book("(", "", "", ""), Book("", "[abc", "", ""),
                              Book("", "", "a{2,1}", ""), Book("", "", "", "*")}) {
        EXPECT_EQ(searchFailureOf([&] { database->search(query); }),
                  SearchFailure::Kind::invalidPattern);
    }
    EXPECT_EQ(database->books().size(), 8u);
    // Destroying the database first lets its final save run, so the count read back from the file
    // would show a loss there too.
    database.reset();
    EXPECT_EQ(TextDatabase(path).books().size(), 8u);
}

TEST(SearchRunaway, IsStoppedAndTheNextSearchWorks) {
    // Each of these titles costs the engine about a second with this pattern, and the
    // engine's own bound never stops it: without a bound of its own the search runs for
    // minutes. The database is given a short limit, and its message names it.
    TempDir dir;
    std::string content;
    // The number keeps the titles distinct, or the catalogue would hold one book. The four line
    // breaks end the title and three empty fields.
    for (int i = 0; i < 200; ++i)
        content += std::string(21, 'a') + " " + std::to_string(1000 + i) + "\n\n\n\n";
    writeFile(dir.file("books.txt"), content);
    TextDatabase database(dir.file("books.txt"), std::chrono::milliseconds(100));
    try {
        // The empty negative lookahead can never match, so the engine tries the many ways of
        // splitting the run of letters between the nested repeats.
        database.search(Book("(a*)*(?!)", "", "", ""));
        FAIL() << "the search was not stopped";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::timeLimit);
        EXPECT_STREQ(error.what(),
                     "the search was stopped after 100 milliseconds: the pattern takes too long "
                     "to match");
    }
    EXPECT_EQ(database.books().size(), 200u);
    // The last title ends in 1000 + 199, so exactly one book matches.
    EXPECT_EQ(database.search(Book("1199$", "", "", "")).size(), 1u);
}

TEST(SearchEmptyCatalogue, FindsNothing) {
    TempDir dir;
    TextDatabase database(dir.file("books.txt"));
    EXPECT_TRUE(database.search(Book()).empty());
    EXPECT_TRUE(database.search(Book(".*", "", "", "")).empty());
}
