// The catalogue file as the text database reads and writes it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "database/file/BookFile.h"
#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace {

class BookFileTest : public CatalogueFileTest {
protected:
    // The catalogue that a database over the given file content loads.
    BookSet loaded(const std::string& content) {
        return open(content)->books();
    }
};

} // namespace

TEST(BookRecord, WriterPutsFourLinesWithoutTheLastBreak) {
    std::ostringstream out;
    out << Book("Dune", "Frank Herbert", "SF", "first of six");
    EXPECT_EQ(out.str(), "Dune\nFrank Herbert\nSF\nfirst of six");
}

TEST(BookRecord, ReadsAfterTheFailingOneLeaveTheirValues) {
    std::istringstream in("Emma\nAusten\n");
    Book book("old title", "old author", "old genre", "old misc");
    in >> book;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(book.get("book"), "Emma");
    EXPECT_EQ(book.get("author"), "Austen");
    EXPECT_EQ(book.get("genre"), ""); // the read that failed
    EXPECT_EQ(book.get("misc"), "old misc");
}

TEST_F(BookFileTest, SaveThenLoadGivesTheSameBooks) {
    BookSet books{Book("Dune", "Frank Herbert", "SF", "1965"),
                  Book("", "nobody", "", ""),
                  Book("  blanks  ", " ", "\t", "tab\tinside"),
                  Book("\xc3\xa9t\xc3\xa9", "\xff\xfe not utf-8", "Po\xc3\xa9sie", "\r"),
                  Book("(a|b)*[regex]", "$^", ".*", "\\")};
    {
        TextDatabase database(path);
        for (const auto& book : books)
            ASSERT_TRUE(database.add(book));
    }
    TextDatabase reloaded(path);
    BookSet again = reloaded.books();
    ASSERT_EQ(again.size(), books.size());
    for (auto a = books.begin(), b = again.begin(); a != books.end(); ++a, ++b)
        for (const char* key : {"book", "author", "genre", "misc"})
            EXPECT_EQ(a->get(key), b->get(key)) << key;
}

TEST_F(BookFileTest, SavedFileHoldsRecordsInTitleOrderEachLineEnded) {
    writeFile(path, "b\n2\ng\nm\na\n1\ng\nm\nc\n3\ng\nm\n");
    {
        TextDatabase database(path);
        EXPECT_EQ(titles(database.books()), "a,b,c");
        database.save();
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(), "a\n1\ng\nm\nb\n2\ng\nm\nc\n3\ng\nm\n");
}

TEST_F(BookFileTest, EmptyCatalogueIsAnEmptyFile) {
    EXPECT_TRUE(loaded("").empty());
    EXPECT_PRED_FORMAT2(sameBytes, file(), "");
}

namespace {

// A file's end and the titles of the books loaded from it.
struct Ending {
    const char* name;
    const char* content;
    const char* titles;
};

class EndingTest : public BookFileTest, public ::testing::WithParamInterface<Ending> {};

} // namespace

TEST_P(EndingTest, IncompleteOrOddEndings) {
    EXPECT_EQ(titles(loaded(GetParam().content)), GetParam().titles)
        << '"' << GetParam().content << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Files, EndingTest,
    ::testing::Values(Ending{"oneLineOfTheNextRecord", "a\n1\ng\nm\nb\n", "a"},
                      Ending{"twoLines", "a\n1\ng\nm\nb\n2\n", "a"},
                      Ending{"threeLinesAnEmptyLastNoteUnended", "a\n1\ng\nm\nb\n2\ng\n", "a"},
                      Ending{"lastNoteWithoutItsLineBreak", "a\n1\ng\nm\nb\n2\ng\nx", "a,b"},
                      Ending{"threeBlankLinesFormNoRecord", "a\n1\ng\nm\n\n\n\n", "a"},
                      Ending{"fourBlankLinesTheBookWithEmptyTexts", "a\n1\ng\nm\n\n\n\n\n", ",a"},
                      Ending{"ofTwoRecordsWithOneTitleTheFirst", "a\n1\ng\nm\na\n2\ng\nm\n", "a"}),
    CaseName());

TEST_F(BookFileTest, FirstOfTwoRecordsWithOneTitleWinsAndOnlyItIsSaved) {
    writeFile(path, "Dune\nfirst\nSF\n\nDune\nsecond\nSF\n\n");
    {
        TextDatabase database(path);
        EXPECT_EQ(database.books().begin()->get("author"), "first");
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Dune\nfirst\nSF\n\n");
}

namespace {

// Records in some order, titles repeated, and the authors of the loaded books in title order.
struct Repeats {
    const char* name;
    const char* file;
    const char* authors;
};

class RepeatsTest : public BookFileTest, public ::testing::WithParamInterface<Repeats> {};

} // namespace

// Records in every order, titles repeated far apart and side by side: whatever the order, the
// first record of a title in the file is the one loaded.
TEST_P(RepeatsTest, UnorderedRecordsWithRepeatedTitlesKeepTheFirstOfEach) {
    writeFile(path, GetParam().file);
    TextDatabase database(path);
    std::string authors;
    for (const auto& book : database.books())
        authors += (authors.empty() ? "" : ",") + book.get("author");
    EXPECT_EQ(authors, GetParam().authors) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, RepeatsTest,
    ::testing::Values(
        Repeats{"reversedThenRepeatedFarApart",
                "c\n1\n\n\nb\n1\n\n\na\n1\n\n\nb\n2\n\n\na\n2\n\n\nc\n2\n\n\n", "1,1,1"},
        Repeats{"repeatedSideBySide", "b\n1\n\n\nb\n2\n\n\na\n1\n\n\na\n2\n\n\na\n3\n\n\n", "1,1"},
        Repeats{"inOrderOneRepeat", "a\n1\n\n\nb\n1\n\n\nb\n2\n\n\nc\n1\n\n\n", "1,1,1"},
        Repeats{"emptyTitleRepeated", "b\n1\n\n\n\n1\n\n\na\n1\n\n\n\n2\n\n\n", "1,1,1"},
        // In order but for books added at the end by hand, some with titles held before.
        Repeats{"addedAtTheEndByHand",
                "a\n1\n\n\nc\n1\n\n\nd\n1\n\n\nb\n1\n\n\nc\n2\n\n\na\n2\n\n\ne\n1\n\n\nb\n2\n\n\n",
                "1,1,1,1,1"}),
    CaseName());

TEST_F(BookFileTest, ManyRecordsInReverseOrderEachTitleTwiceKeepTheFirstOfEach) {
    // Many records in reverse order, each title twice: the first (reversed) copy wins.
    std::string many;
    for (int n = 2000; n-- > 0;)
        many += "t" + std::to_string(10000 + n) + "\nfirst\n\n\n";
    for (int n = 0; n < 2000; ++n)
        many += "t" + std::to_string(10000 + n) + "\nsecond\n\n\n";
    writeFile(path, many);
    {
        TextDatabase database(path);
        auto books = database.books();
        ASSERT_EQ(books.size(), 2000u);
        EXPECT_EQ(books.begin()->get("book"), "t10000");
        for (const auto& book : books)
            ASSERT_EQ(book.get("author"), "first") << book.get("book");
    }
    EXPECT_EQ(readFile(path).size(), 2000u * 15);
}

TEST_F(BookFileTest, UnorderedTitlesOfEveryShapeLoadInByteOrder) {
    // Titles that agree on their first 16, 32 or several hundred bytes, hold NULs or bytes
    // from 128, or are prefixes of one another, repeated and shuffled (a fixed seed): the
    // catalogue is what a byte-wise ordered map keeping the first of each title holds.
    std::mt19937 random(8);
    const std::string alphabet("a\0\xff ", 4);
    const std::string stems[] = {"", "The Inheritance ", std::string(16, 'x') + "of the Realm",
                                 std::string(300, 'q'), std::string(17, '\0')};
    std::vector<std::string> titles;
    for (int n = 0; n < 3000; ++n) {
        std::string title = stems[random() % 5];
        for (int length = static_cast<int>(random() % 20); length-- > 0;)
            title += alphabet[random() % alphabet.size()];
        titles.push_back(title);
    }
    std::map<std::string, std::string> expected;
    std::string file;
    for (std::size_t n = 0; n < titles.size(); ++n) {
        if (titles[n].find('\n') != std::string::npos)
            continue;
        std::string author = std::to_string(n);
        expected.emplace(titles[n], author); // the first of a title stays
        file += titles[n] + "\n" + author + "\n\n\n";
    }
    writeFile(path, file);
    TextDatabase database(path);
    auto books = database.books();
    ASSERT_EQ(books.size(), expected.size());
    auto want = expected.begin();
    for (const auto& book : books) {
        ASSERT_EQ(book.get("book"), want->first);
        ASSERT_EQ(book.get("author"), want->second) << want->first.size() << " bytes";
        ++want;
    }
}

TEST_F(BookFileTest, MissingFileIsCreatedEmpty) {
    {
        TextDatabase database(path);
        EXPECT_TRUE(database.books().empty());
        EXPECT_PRED_FORMAT2(sameBytes, file(), "");
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(), "");
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(BookFileTest, UnusableFileFailsToOpen) {
    // A directory where the file should be can be neither read nor created.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    try {
        TextDatabase database(path);
        FAIL() << "a directory was opened as the catalogue";
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "unable to open database");
    }
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(BookFileTest, MissingDirectoryFailsToOpen) {
    EXPECT_THROW(TextDatabase(dir.file("no/such/books.txt")), Database::Error);
}

}  // namespace folianto
