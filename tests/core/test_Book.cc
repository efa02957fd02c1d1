/*
 * Checks a book's fields and keys, the set that holds books, their ordering, and the database's
 * error type. Two parameterized suites take their rows from tables: one reads every field back by
 * its key, the other expects a throw for a key that names no field. The plain tests build small
 * books and sets in place and share no state, so they can run in any order. The set tests and the
 * ordering test hold one rule between them: books are told apart by title alone.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/BookSet.h"
#include "core/Database.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CaseName.h"

namespace folianto {

namespace {

struct Stored {
    const char* name;
    Book book;
    const char *title, *author, *genre, *misc;
};

// GoogleTest finds this through the namespace of Stored, so it has to stay beside the type;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Stored& c, std::ostream* out) {
    *out << c.name;
}

class BookFieldsTest : public ::testing::TestWithParam<Stored> {};

} // namespace

// Each field read back by its key as it was given, in the constructor's order.
TEST_P(BookFieldsTest, KeysGiveTheFieldsInOrder) {
    const Stored& c = GetParam();
    EXPECT_EQ(c.book.get("book"), c.title);
    EXPECT_EQ(c.book.get("author"), c.author);
    EXPECT_EQ(c.book.get("genre"), c.genre);
    EXPECT_EQ(c.book.get("misc"), c.misc);
}

INSTANTIATE_TEST_SUITE_P(Books, BookFieldsTest,
                         ::testing::Values(Stored{"default", Book(), "", "", "", ""},
                                           Stored{"given", Book("Dune", "Herbert", "SF", "1965"),
                                                  "Dune", "Herbert", "SF", "1965"}),
                         CaseName());

// A book with all four values empty, which as a query lists the whole catalogue; any one value
// filled in, even a single space, makes a query of it.
TEST(Book, IsEmptyOnlyWithAllFourValuesEmpty) {
    EXPECT_TRUE(Book().empty());
    EXPECT_TRUE(Book("", "", "", "").empty());
    // Fills one field at a time, so an empty() that overlooked a field would fail on that field's
    // turn. The array has four places, which keys() must not exceed.
    for (std::size_t field = 0; field < Book::keys().size(); ++field) {
        std::string values[4];
        values[field] = " ";
        EXPECT_FALSE(Book(values[0], values[1], values[2], values[3]).empty())
            << Book::keys()[field];
    }
}

namespace {

// A key that names no field, and the error's text.
struct WrongKey {
    const char* name;
    const char* key;
    const char* message;
};

class WrongKeyTest : public ::testing::TestWithParam<WrongKey> {};

} // namespace

TEST_P(WrongKeyTest, WrongKeyThrowsWithKeyInMessage) {
    const WrongKey& c = GetParam();
    Book book("Dune", "", "", "");
    try {
        book.get(c.key);
        ADD_FAILURE() << "no error for key '" << c.key << "'";
    } catch (const Book::InvalidKeyError& error) {
        EXPECT_STREQ(error.what(), c.message);
        // Compiles only while the error derives from std::invalid_argument, so code that catches
        // the standard type reads the same text.
        const std::invalid_argument& base = error;
        EXPECT_STREQ(base.what(), c.message);
    }
    EXPECT_EQ(book.get("book"), "Dune");
}

// The message is the key as given, then a fixed ending: the empty key gives a text that starts
// with a blank, and "book " one with two blanks in a row.
INSTANTIATE_TEST_SUITE_P(
    Keys, WrongKeyTest,
    ::testing::Values(WrongKey{"capitalised", "Book", "Book is an invalid element of a book"},
                      WrongKey{"empty", "", " is an invalid element of a book"},
                      WrongKey{"trailingBlank", "book ", "book  is an invalid element of a book"},
                      WrongKey{"anotherWord", "title", "title is an invalid element of a book"}),
    CaseName());

TEST(BookSet, HoldsOneBookPerTitleAndKeepsTheFirst) {
    BookSet books;
    EXPECT_TRUE(books.insert(Book("Dune", "Herbert", "SF", "")).second);
    EXPECT_FALSE(books.insert(Book("Dune", "Someone", "Crime", "x")).second);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books.begin()->get("author"), "Herbert");
}

TEST(BookSet, FindAndEraseLookAtTheTitleOnly) {
    BookSet books{Book("Dune", "Herbert", "SF", ""), Book("Emma", "Austen", "Novel", "")};
    auto found = books.find(Book("Dune", "other", "other", "other"));
    ASSERT_NE(found, books.end());
    EXPECT_EQ(found->get("author"), "Herbert");
    EXPECT_EQ(books.erase(Book("Emma", "x", "y", "z")), 1u);
    EXPECT_EQ(titles(books), "Dune");
}

TEST(BookLess, OrdersTitlesByUnsignedBytes) {
    // Each title sorts before the next.
    const std::string ordered[] = {"",     "A",       "Zebra", "a",     "ab",
                                   "abc",  "b",       "z",     "\x7f",  "\x80",
                                   "\xc3\xa9t\xc3\xa9", "\xff"};
    BookLess less;
    // Compares each pair of neighbours both ways. With signed characters \x80 would be -128 and
    // sort before \x7f, and that pair would fail.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        Book earlier(ordered[i], "", "", ""), later(ordered[i + 1], "", "", "");
        EXPECT_TRUE(less(earlier, later)) << i;
        EXPECT_FALSE(less(later, earlier)) << i;
    }
    // Equal titles sort neither way, whatever the authors, which is what makes two books
    // duplicates to a set ordered by this.
    Book same("same", "a", "", ""), again("same", "b", "", "");
    EXPECT_FALSE(less(same, again));
    EXPECT_FALSE(less(again, same));
}

TEST(DatabaseError, CarriesItsMessage) {
    Database::Error error("unable to open database");
    EXPECT_STREQ(error.what(), "unable to open database");
    const std::runtime_error& base = error;
    EXPECT_STREQ(base.what(), "unable to open database");
}

}  // namespace folianto
