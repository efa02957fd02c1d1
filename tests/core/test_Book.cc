#include <gtest/gtest.h>

#include "core/BookSet.h"
#include "core/Database.h"
#include "core/GenreSet.h"
#include "tests/support/BookPrinting.h"

TEST(Book, DefaultBookHasFourEmptyFields) {
    Book book;
    for (const char* key : {"book", "author", "genre", "misc"})
        EXPECT_EQ(book.get(key), "") << key;
}

TEST(Book, ConstructorStoresFieldsInOrder) {
    Book book("Dune", "Herbert", "SF", "1965");
    EXPECT_EQ(book.get("book"), "Dune");
    EXPECT_EQ(book.get("author"), "Herbert");
    EXPECT_EQ(book.get("genre"), "SF");
    EXPECT_EQ(book.get("misc"), "1965");
}

TEST(Book, WrongKeyThrowsWithKeyInMessage) {
    struct Case {
        const char* key;
        const char* message;
    };
    for (const Case& c : {Case{"Book", "Book is an invalid element of a book"},
                          Case{"", " is an invalid element of a book"},
                          Case{"book ", "book  is an invalid element of a book"},
                          Case{"title", "title is an invalid element of a book"}}) {
        Book book("Dune", "", "", "");
        try {
            book.get(c.key);
            ADD_FAILURE() << "no error for key '" << c.key << "'";
        } catch (const Book::InvalidKeyError& error) {
            EXPECT_STREQ(error.what(), c.message);
            const std::invalid_argument& base = error;
            EXPECT_STREQ(base.what(), c.message);
        }
        EXPECT_EQ(book.get("book"), "Dune");
    }
}

TEST(Book, CopiesAreIndependentValues) {
    Book original("Dune", "Herbert", "SF", "");
    Book copy = original;
    original = Book("Emma", "Austen", "Novel", "");
    EXPECT_EQ(copy.get("book"), "Dune");
    EXPECT_EQ(copy.get("author"), "Herbert");
}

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
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        Book earlier(ordered[i], "", "", ""), later(ordered[i + 1], "", "", "");
        EXPECT_TRUE(less(earlier, later)) << i;
        EXPECT_FALSE(less(later, earlier)) << i;
    }
    Book same("same", "a", "", ""), again("same", "b", "", "");
    EXPECT_FALSE(less(same, again));
    EXPECT_FALSE(less(again, same));
}

TEST(GenreSet, CollectsEachGenreOnceInByteOrder) {
    GenreSet genres;
    for (const char* genre : {"crime", "Crime", "", "crime", "\xc3\xa9pique", "Crime"})
        genres.insert(genre);
    EXPECT_EQ(genres, (GenreSet{"", "Crime", "crime", "\xc3\xa9pique"}));
}

TEST(DatabaseError, CarriesItsMessage) {
    Database::Error error("unable to open database");
    EXPECT_STREQ(error.what(), "unable to open database");
    const std::runtime_error& base = error;
    EXPECT_STREQ(base.what(), "unable to open database");
}
