// Import and export of CSV and TSV files: each layout's fixture read to the books it holds,
// an export read back to the same catalogue file byte for byte, a Goodreads export's columns
// back from the notes, HTML as plain text, rows that do not split as their header says
// refused, an import merged with another program's save and undone when its save fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <sstream>
#include <vector>

#include "core/ReadProgress.h"
#include "core/SameBooks.h"
#include "core/TransferFailure.h"
#include "database/exchange/CsvExport.h"
#include "database/exchange/CsvImport.h"
#include "database/exchange/CsvImportReader.h"
#include "database/exchange/CsvReader.h"
#include "database/exchange/GoodreadsNote.h"
#include "database/exchange/HtmlText.h"
#include "database/file/SystemCalls.h"
#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CaseName.h"
#include "tests/support/FaultyCalls.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WithoutThreads.h"

namespace folianto {

namespace {

std::string fixture(const std::string& name) {
    return std::string(FIXTURES) + "/" + name;
}

using Values = std::vector<std::array<std::string, 4>>;

// The bytes of a literal, NUL bytes included.
template <std::size_t size> std::string bytes(const char (&text)[size]) {
    return std::string(text, size - 1);
}

// The books' values, in their order, for comparisons that show them.
template <typename Books> Values listOf(const Books& books) {
    Values values;
    for (const Book& book : books)
        values.push_back({book.at("book"), book.at("author"), book.at("genre"), book.at("misc")});
    return values;
}

struct LayoutCase {
    const char* file;
    const char* layout;
    std::size_t rows, repeated, joined;
    std::vector<Book> books;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.file;
}

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Each layout's file as its program writes it: a byte order mark and CRLF (Goodreads, the
// named columns), quotes, commas and line breaks in a review, ISBNs as ="..." formulas.
TEST_P(LayoutTest, FixtureGivesItsBooks) {
    const LayoutCase& c = GetParam();
    ImportedBooks file = csvImport::readFile(fixture(c.file));
    EXPECT_STREQ(file.layout, c.layout);
    EXPECT_EQ(file.rows, c.rows);
    EXPECT_EQ(file.repeated, c.repeated);
    EXPECT_EQ(file.joined, c.joined);
    EXPECT_EQ(listOf(file.books), listOf(c.books));
}

INSTANTIATE_TEST_SUITE_P(
    EachLayout, LayoutTest,
    ::testing::Values(
        LayoutCase{"goodreads.csv",
                   "Goodreads export",
                   4,
                   1,
                   1,
                   {Book("1984", "George Orwell", "", "ISBN 0451524934, 1949, to-read, 4 stars"),
                    Book("Dune", "Frank Herbert", "science-fiction",
                         "ISBN 9780441013593, 1965, read 2023/04/01, 5 stars, Spice, sand and "
                         "\"worms\", at last. A second paragraph, after a line break."),
                    Book("Wuthering Heights", "Emily Bront\xC3\xAB", "classics",
                         "1847, currently-reading")}},
        // Comments in <div><p>, a series with its index, Calibre's 0101-01-01 for no date.
        LayoutCase{
            "calibre.csv",
            "Calibre catalogue",
            3,
            0,
            1,
            {Book("Emma", "Jane Austen", "Fiction",
                  "ISBN 9780141439518, Penguin, 1815-12-23, A novel of manners, first "
                  "published anonymously. Its heroine & her match\xE2\x80\xA6"),
             Book("Good Omens", "Terry Pratchett & Neil Gaiman", "Fantasy", "Gollancz, 1990-05-01"),
             Book("Nj\xC3\xA1ls saga", "Unknown", "",
                  "series Sagas 2, A \"quoted\" note, with a comma")}},
        // As StoryGraph writes it: LF, quotes only where needed, an HTML review, two authors in
        // one value, a book whose ISBN/UID is StoryGraph's own id.
        LayoutCase{"storygraph.csv",
                   "StoryGraph export",
                   3,
                   0,
                   1,
                   {Book("Dune", "Frank Herbert", "science-fiction",
                         "ISBN 9780441013593, read 2023/04/01, 4.5 stars, Spice, sand and "
                         "\"worms\". A second paragraph & more"),
                    Book("Good Omens", "Terry Pratchett, Neil Gaiman", "funny",
                         "ISBN 9780060853983, to-read"),
                    Book("Nj\xC3\xA1ls saga", "Unknown", "",
                         "did-not-finish, 2.0 stars, Too long, and too many feuds.")}},
        LayoutCase{"hardcover.csv",
                   "Hardcover export",
                   2,
                   0,
                   1,
                   {Book("Good Omens", "Terry Pratchett, Neil Gaiman", "Humor",
                         "ISBN 0060853980, Want to Read"),
                    Book("The Left Hand of Darkness", "Ursula K. Le Guin", "Science Fiction",
                         "ISBN 9780441478125, read 2023-02-01, 4.5 stars, A winter journey, and "
                         "a friendship.")}},
        // Python's csv writer: CRLF, quotes only where needed; the reader's own shelf.
        LayoutCase{"bookwyrm.csv",
                   "BookWyrm export",
                   3,
                   0,
                   0,
                   {Book("Dune", "Frank Herbert", "",
                         "ISBN 9780441013593, read 2023-04-01, 5.00 stars, Sand, Spice, sand and "
                         "worms. Then <more> sand."),
                    Book("Emma", "Jane Austen", "", "ISBN 9780141439587, To Read"),
                    Book("Good Omens", "Terry Pratchett, Neil Gaiman", "Favorites",
                         "ISBN 0060853980, 4.00 stars")}},
        // A Goodreads export whose columns an editor aligned: blanks before opening and after
        // closing quotes, around unquoted values, at a title's end and inside a name; a
        // review with <br/> and &quot;.
        LayoutCase{"goodreads-aligned.csv",
                   "Goodreads export",
                   3,
                   0,
                   0,
                   {Book("A Wrinkle in Time (Time Quintet #1)", "Madeleine L'Engle", "classics",
                         "ISBN 9780312367541, 1962, read 2022/05/01, 4 stars, A tesseract. Still "
                         "\"scary\""),
                    Book("Stars Over Lyon", "J.M. Clarke", "mystery",
                         "ISBN 9780000000002, 2019, currently-reading"),
                    Book("The Great Dune Trilogy", "Frank Herbert", "", "1979, to-read")}},
        LayoutCase{"librarything.tsv",
                   "LibraryThing export",
                   3,
                   0,
                   1,
                   {Book("Beowulf", "", "poetry",
                         "ISBN 0393320979, 1000, Told in a hall, then written down"),
                    Book("The Hobbit", "Tolkien, J. R. R.", "fantasy",
                         "ISBN 0618260307, 1937, There and back again, a review"),
                    Book("The Name of the Rose", "Eco, Umberto", "", "1980")}},
        // Semicolons, the columns in another order, a formula kept as it is.
        LayoutCase{"named.csv",
                   "named columns",
                   3,
                   0,
                   1,
                   {Book("=\"kept as it is\"", "", "", ""),
                    Book("Leaves of Grass", "Walt Whitman", "Poetry", "first line second line"),
                    Book("Les Essais", "Michel de Montaigne", "Essay", "bought in Lyon; signed")}},
        LayoutCase{"folianto.csv",
                   "named columns",
                   3,
                   0,
                   0,
                   {Book("", "", "", ""),
                    Book(" leading and trailing ", "a, comma", "tab\there", "=\"0451524934\""),
                    Book("#not a comment", "=SUM(A1)", "quote \" inside", "\xE9t\xE9 in Latin-1")}},
        // StoryGraph's export of 2021, with ISBN where the later ones have ISBN/UID, and
        // Authors and Tags as a Calibre catalogue has them: the genre falls back to Moods.
        LayoutCase{"storygraph-2021.csv",
                   "StoryGraph export",
                   2,
                   0,
                   0,
                   {Book("Dune", "Frank Herbert", "science-fiction",
                         "ISBN 9780441013593, read 2021/03/02, 4.25 stars, Sand & spice. Worms."),
                    Book("Emma", "Jane Austen", "funny", "ISBN 9780141439587, to-read")}},
        // StoryGraph's export cut to its first eight columns in a spreadsheet.
        LayoutCase{
            "storygraph-cut.csv",
            "StoryGraph export",
            2,
            0,
            0,
            {Book("Dune", "Frank Herbert", "", "ISBN 9780441013593, read 2024/03/02"),
             Book("Piranesi", "Susanna Clarke", "", "ISBN 9781635575637, currently-reading")}},
        // Review and Comment in HTML: <div>, <em>, <br/>, <p>, references.
        LayoutCase{"librarything-html.tsv",
                   "LibraryThing export",
                   2,
                   0,
                   0,
                   {Book("Kindred", "Butler, Octavia E.", "science-fiction",
                         "ISBN 0807083690, 1979, A time <slip> story. and a hard one"),
                    Book("The Hobbit", "Tolkien, J. R. R.", "fantasy",
                         "ISBN 0618260307, 1937, There and back again. A fine & long road, Lent "
                         "to Sam")}},
        // A spreadsheet's blanks around values, quoted or not, and a lone CR in a value; the
        // blanks inside a value stay, and HTML would too.
        LayoutCase{"named-blanks.csv",
                   "named columns",
                   2,
                   0,
                   1,
                   {Book("Love Me", "Anna  Smith", "Romance", "a note"),
                    Book("Quoted", "Jo Doe", "Poetry", "two lines")}},
        // To-read, currently-reading and a shelf of the reader's own as the Exclusive Shelf,
        // ratings of 0 (none) to 5, Private Notes in HTML, a lone CR in a review and in a
        // repeated row.
        LayoutCase{"goodreads-shelves.csv",
                   "Goodreads export",
                   5,
                   1,
                   2,
                   {Book("Dune", "Frank Herbert", "science-fiction",
                         "ISBN 9780441013593, 1965, read 2023/04/01, 5 stars, Spice. and sand., "
                         "private notes: Signed copy, from Lyon"),
                    Book("Emma", "Jane Austen", "", "ISBN 9780141439587, 1815, to-read"),
                    Book("Piranesi", "Susanna Clarke", "fantasy",
                         "ISBN 9781635575637, 2020, currently-reading, 4 stars, A house. of halls"),
                    Book("Ulysses", "James Joyce", "",
                         "1922, did-not-finish, 2 stars, Too long. Gave up., private notes: Try "
                         "again & later")}},
        // Calibre's columns and three of Goodreads': the one it fits best.
        LayoutCase{"two-layouts.csv",
                   "Calibre catalogue",
                   1,
                   0,
                   0,
                   {Book("Emma", "Jane Austen", "Fiction", "1815-12-23, A novel")}}));

// Values that quoting, trimming, formulas, comments or an encoding could change.
const std::vector<Book> hardBooks = {
    Book("", "the empty title", "", ""),
    Book("title", "author", "genre", "misc"),
    Book("\"quoted\"", "\"", "\"\"", "a \"b\" c"),
    Book("a, b", ",", ",,", "x,"),
    Book(" leading", "trailing ", "  ", " both "),
    Book("\ttab", "tab\t", "\t", "a\tb"),
    Book("=\"0451524934\"", "=\"\"", "=1+1", "="),
    Book("#comment", "#", "# x", "a#b"),
    Book("\xFF\xFE not UTF-8 \xE9", "\x80", "\xC3", "\xEF\xBB\xBF a mark"),
    Book("semi;colon", ";", "'single'", "carriage\rreturn"),
    Book("ends in a return\r", "\r", "back\\slash", "\"=\"\"x\"\"\""),
    Book(bytes("nul\0byte"), bytes("\0"), bytes("\"\0\""), bytes("a\0,\0;\0\t\0\r\0")),
};

// The catalogue file exported, then imported into an empty folder: the same bytes.
TEST(CsvRoundTrip, ExportThenImportGivesTheSameCatalogueByteForByte) {
    TempDir from, to;
    {
        TextDatabase database(from.file("books.txt"));
        for (const Book& book : hardBooks)
            ASSERT_TRUE(database.add(book)) << book.at("book");
    }
    const std::string catalogue = readFile(from.file("books.txt"));
    for (const char* format : {"folianto"}) {
        csvExport::writeFile(TextDatabase::readCatalogue(from.file("books.txt")), format,
                             to.file("export.csv"), from.file("books.txt"), SystemCalls::real());
        ImportedBooks file = csvImport::readFile(to.file("export.csv"));
        EXPECT_EQ(file.rows, hardBooks.size());
        EXPECT_EQ(file.joined, 0u);
        {
            TextDatabase database(to.file("books.txt"));
            database.leaveFileAtEnd();
            EXPECT_EQ(database.addAll(file.books), hardBooks.size());
        }
        const std::string imported = readFile(to.file("books.txt"));
        EXPECT_PRED_FORMAT2(sameBytes, imported, catalogue);
        // The export read back by a plain reading of its rows has the values as they are.
        std::vector<std::string> firstRow;
        CsvReader::read(
            "export.csv", readFile(to.file("export.csv")),
            [&](const std::vector<std::string>& values, std::size_t count, std::size_t row) {
                if (row == 2)
                    firstRow.assign(values.begin(), values.begin() + static_cast<long>(count));
            });
        EXPECT_EQ(firstRow, (std::vector<std::string>{"", "the empty title", "", ""}));
    }
}

// An export to another name of the catalogue, a hard link, is refused: the two names are
// asked for their status through the system calls given, and books.txt stays as it was.
TEST(CsvExportTarget, AHardLinkOfTheCatalogueIsRefused) {
    TempDir dir;
    const std::string catalogue = dir.file("books.txt"), link = dir.file("export.csv");
    writeFile(catalogue, "Dune\nFrank Herbert\nSF\n\n");
    ASSERT_EQ(::link(catalogue.c_str(), link.c_str()), 0);
    FaultyCalls calls;
    try {
        csvExport::writeFile(TextDatabase::readCatalogue(catalogue), "folianto", link, catalogue,
                             calls);
        ADD_FAILURE() << "the export went over the catalogue";
    } catch (const TransferFailure& failure) {
        EXPECT_EQ(failure.kind(), TransferFailure::Kind::overCatalogue);
    }
    EXPECT_GE(calls.count(FaultyCalls::Stat), 2);
    EXPECT_PRED_FORMAT2(sameBytes, readFile(catalogue), "Dune\nFrank Herbert\nSF\n\n");
}

// Where the system gives no thread, the rows are all read first and then made books: the same
// books as with the reading thread.
TEST(CsvImportWithoutThreads, GivesTheBooksOfAReadingThread) {
    std::string content = "title,author\n";
    for (int i = 0; i < 5000; ++i)
        content += "Book " + std::to_string(i) + ",Author " + std::to_string(i % 97) + "\n";
    const ImportedBooks threaded = csvImport::read("books.csv", content);
    ASSERT_EQ(threaded.books.size(), 5000u);
    const int end = runWithoutThreads([&] {
        const ImportedBooks file = csvImport::read("books.csv", content);
        return SameBooks()(file.books, threaded.books) && file.rows == threaded.rows ? 0 : 1;
    });
    ASSERT_NE(end, threadsStarted) << "the system gave a thread to a user out of processes";
    EXPECT_EQ(end, 0);
}

// Thousands of rows: they cross from the reading thread in many batches, in their order.
TEST(CsvRoundTrip, ManyRowsComeBackInOrder) {
    BookSet books;
    for (int i = 0; i < 5000; ++i)
        for (const Book& hard : hardBooks)
            books.emplace(hard.at("book") + std::to_string(i), hard.at("author"), hard.at("genre"),
                          hard.at("misc"));
    std::ostringstream out;
    csvExport::write(books, "folianto", out);
    ImportedBooks file = csvImport::read("export.csv", out.str());
    EXPECT_EQ(file.rows, books.size());
    EXPECT_EQ(listOf(file.books), listOf(books));
}

TEST(CsvRoundTrip, GoodreadsExportReadsBackTitleAuthorGenreAndNote) {
    TempDir dir;
    BookSet books{Book("Dune", "Frank Herbert", "science-fiction", "a, \"note\""),
                  Book("Emma", "Jane Austen", "", "")};
    std::ostringstream out;
    csvExport::write(books, "goodreads", out);
    ImportedBooks file = csvImport::read("export.csv", out.str());
    EXPECT_STREQ(file.layout, "Goodreads export");
    EXPECT_EQ(listOf(file.books), listOf(books));
}

// An export's bytes, as each layout writes them: which values are quoted, empty or not, where
// a note's parts go.
struct ExportCase {
    std::string name, format;
    std::vector<Book> books;
    std::string expected;
};

void PrintTo(const ExportCase& c, std::ostream* out) {
    *out << c.name;
}

class CsvExportLayout : public ::testing::TestWithParam<ExportCase> {};

TEST_P(CsvExportLayout, WritesTheBytesOfItsLayout) {
    const ExportCase& c = GetParam();
    std::ostringstream out;
    csvExport::write(BookSet(c.books.begin(), c.books.end()), c.format, out);
    EXPECT_PRED_FORMAT2(sameBytes, out.str(), c.expected);
}

const char* const goodreadsHeader =
    "Book Id,Title,Author,Author l-f,Additional Authors,ISBN,ISBN13,My Rating,Average Rating,"
    "Publisher,Binding,Number of Pages,Year Published,Original Publication Year,Date Read,"
    "Date Added,Bookshelves,Bookshelves with positions,Exclusive Shelf,My Review,Spoiler,"
    "Private Notes,Read Count,Owned Copies\r\n";

INSTANTIATE_TEST_SUITE_P(
    Layouts, CsvExportLayout,
    ::testing::Values(
        ExportCase{"folianto",
                   "folianto",
                   {Book("Emma", "", "", ""), Book("Dune", "Frank \"F\" Herbert", "sf", "a, b")},
                   "title,author,genre,misc\r\n\"Dune\",\"Frank \"\"F\"\" Herbert\",\"sf\","
                   "\"a, b\"\r\n\"Emma\",\"\",\"\",\"\"\r\n"},
        ExportCase{"goodreads",
                   "goodreads",
                   {Book("", "", "", ""),
                    Book("1984", "George Orwell", "", "ISBN 0451524934, 1949, to-read, 4 stars"),
                    Book("A Wrinkle in Time", "Madeleine L'Engle", "classics",
                         "ISBN 9780312367541, 1962, read 2022/05/01, 4 stars, A tesseract. "
                         "Still \"scary\""),
                    Book("Ulysses", "James Joyce", "",
                         "1922, did-not-finish, 2 stars, Too long. Gave up., private notes: "
                         "Try again & later")},
                   std::string(goodreadsHeader) +
                       "\"\",\"\",\"\",,,,,,,,,,,,,,\"\",,,\"\",,,,\r\n"
                       "\"\",\"1984\",\"George Orwell\",,,\"=\"\"0451524934\"\"\",,\"4\",,,,,,"
                       "\"1949\",,,\"\",,\"to-read\",\"\",,,,\r\n"
                       "\"\",\"A Wrinkle in Time\",\"Madeleine L'Engle\",,,,"
                       "\"=\"\"9780312367541\"\"\",\"4\",,,,,,\"1962\",\"2022/05/01\",,"
                       "\"classics\",,,\"A tesseract. Still \"\"scary\"\"\",,,,\r\n"
                       "\"\",\"Ulysses\",\"James Joyce\",,,,,\"2\",,,,,,\"1922\",,,\"\",,"
                       "\"did-not-finish\",\"Too long. Gave up.\",,\"Try again & later\",,\r\n"}),
    CaseName());

// A NUL byte inside a quoted value is the value's, whatever the quotes around it.
TEST(CsvImportRows, NulBytesInQuotedValuesAreKept) {
    ImportedBooks file = csvImport::read(
        "in.csv", bytes("title;note\n\"a\0\";\"\"\"\0\"\"\"\n\"b\"\"\0\";\"x\"y\0\"\n"));
    EXPECT_EQ(listOf(file.books),
              (Values{{std::string("a\0", 2), "", "", std::string("\"\0\"", 3)},
                      {std::string("b\"\0", 3), "", "", std::string("x\"y\0", 4)}}));
}

// A spreadsheet's empty rows make no book and are counted; a row of empty quoted values, as
// an export writes a book whose values are all empty, is a book.
TEST(CsvImportRows, RowsOfEmptyUnquotedValuesAreBlank) {
    ImportedBooks file =
        csvImport::read("in.csv", "title;author;genre;misc\r\n;;;\r\nDune;;;\r\n;;;\r\n;\r\n"
                                  "\"\";\"\";\"\";\"\"\r\n;;\r\n");
    EXPECT_EQ(file.blankRows, 4u);
    EXPECT_EQ(file.rows, 2u);
    EXPECT_EQ(listOf(file.books), (Values{{"", "", "", ""}, {"Dune", "", "", ""}}));
}

// Refused files, read in memory: the reason and the line where it lies.
struct Malformed {
    const char* name;
    std::string content;
    std::size_t line;
    const char* reason;
};

void PrintTo(const Malformed& c, std::ostream* out) {
    *out << c.name;
}

class MalformedTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedTest, IsRefusedWithItsLineAndReason) {
    const Malformed& c = GetParam();
    try {
        ImportedBooks file = csvImport::read("in.csv", c.content);
        FAIL() << "read " << file.rows << " rows";
    } catch (const TransferFailure& error) {
        EXPECT_EQ(error.line(), c.line);
        EXPECT_EQ(std::string(error.what()),
                  "in.csv:" + std::to_string(c.line) + ": " + std::string(c.reason));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedTest,
    ::testing::Values(
        Malformed{"unterminated", "title,author\r\nDune,x\r\n\"Emma,y\r\nz\r\n", 3,
                  "a quoted value opened here is never closed"},
        Malformed{"unterminatedAfterBlankLines", "title\n\n\n\"open", 4,
                  "a quoted value opened here is never closed"},
        Malformed{"nul", std::string("title\nDune\nEm\0ma\n", 16), 3,
                  "holds a NUL byte: this is not a text file"},
        Malformed{"utf16", std::string("\xFF\xFEt\0i\0t\0l\0e\0", 12), 1,
                  "holds a NUL byte: this is not a text file"},
        // A UTF-16 file's mark, with nothing more to show it.
        Malformed{"utf16BigEndianMark", "\xFE\xFF", 1, "holds a NUL byte: this is not a text file"},
        Malformed{"nulQuotedInTheHeader", bytes("\r\n\"ti\0tle\"\r\nDune\r\n"), 2,
                  "holds a NUL byte: this is not a text file"},
        Malformed{"nulAfterAQuotedValue", bytes("title,author\n\"Dune\",\0x\n"), 2,
                  "holds a NUL byte: this is not a text file"},
        Malformed{"nulInAnUnquotedValueAfterAQuotedOne", bytes("title,author\n\"Du,ne\",x\0\n"), 2,
                  "holds a NUL byte: this is not a text file"},
        // A quote that neither is doubled nor ends the value is taken as it stands (libcsv
        // outside strict mode): the value goes on, and the NUL byte is in it.
        Malformed{"nulAfterAStrayQuote", bytes("title,author\n\"Dune\"\0,x\n"), 2,
                  "a quoted value opened here is never closed"},
        Malformed{"noTitle", "name,author\nDune,x\n", 1,
                  "the header row names no title column (title or book)"},
        Malformed{"noTitleAfterBlankLines", "\xEF\xBB\xBF\r\n\r\nname\r\n", 3,
                  "the header row names no title column (title or book)"},
        Malformed{"goodreadsWithoutTitle", "Book Id,Author,Bookshelves,Exclusive Shelf\n1,a,b,c\n",
                  1, "the header row names no title column (title or book)"},
        Malformed{"empty", "", 1, "the file is empty: a header row naming the columns is needed"},
        // A site's row that splits into more or fewer values than its header names: a comma
        // left unquoted, a row cut short, after a value over two lines and a blank line.
        Malformed{"unquotedComma",
                  "Book Id,Title,Author,Bookshelves,Exclusive Shelf\n1,Emma,Jane Austen,,read\n"
                  "2,Dune, the novel,Frank Herbert,,read\n3,Zazie,,,\n",
                  3, "6 values where the header names 5"},
        Malformed{"oneValue",
                  "Title,Authors,ISBN/UID,Read Status,Star Rating\r\nDune,\"Frank\r\nHerbert\","
                  ",read,4.5\r\n\r\nEmma\r\n",
                  5, "1 value where the header names 5"},
        Malformed{"calibreRowCut", "title,authors,tags\nEmma,Jane Austen,Fiction\nDune,x\n", 3,
                  "2 values where the header names 3"},
        // Blanks before a quote are skipped: the quote opens a value, which never closes.
        Malformed{"openedAfterBlanks", "title, author\nDune,  \"Frank Herbert\nEmma, x\n", 2,
                  "a quoted value opened here is never closed"},
        Malformed{"onlyAMark", "\xEF\xBB\xBF\r\n", 1,
                  "the file is empty: a header row naming the columns is needed"}),
    CaseName());

// Blanks between a separator and a quote are the file's alignment; blanks of an unquoted value
// are the value's, which the reading keeps; named columns trim them, and keep a row shorter
// than the header.
TEST(CsvReaderTest, SkipsBlanksAroundQuotesOnlyAndNamedColumnsTrimTheRest) {
    const std::string content = "title ,  author\t,genre,misc\r\n"
                                "  \"Dune\"  , \t\"a \"\" b\"\t, unquoted  ,\"x\" y\"\r\n"
                                "\"Emma\",  Jane  \r\n";
    std::vector<std::vector<std::string>> rows;
    CsvReader::read("in.csv", content,
                    [&](const std::vector<std::string>& values, std::size_t count, std::size_t) {
                        rows.emplace_back(values.begin(),
                                          values.begin() + static_cast<long>(count));
                    });
    EXPECT_EQ(rows,
              (std::vector<std::vector<std::string>>{{"title ", "  author\t", "genre", "misc"},
                                                     {"Dune", "a \" b", " unquoted  ", "x\" y"},
                                                     {"Emma", "  Jane  "}}));
    ImportedBooks file = csvImport::read("in.csv", content);
    EXPECT_EQ(listOf(file.books),
              (Values{{"Dune", "a \" b", "unquoted", "x\" y"}, {"Emma", "Jane", "", ""}}));
    EXPECT_EQ(CsvReader::lineOfRow(content, 3), 3u);
}

// What a Goodreads import wrote into a note, split back into the export's columns.
struct NoteCase {
    const char* name;
    std::string note, isbn, year, shelf, dateRead, rating, review, privateNotes;
};

void PrintTo(const NoteCase& c, std::ostream* out) {
    *out << c.name;
}

class GoodreadsNoteTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(GoodreadsNoteTest, SplitsTheImportsFormAndJoinsBackToTheNote) {
    const NoteCase& c = GetParam();
    const GoodreadsNote note(c.note);
    EXPECT_EQ(note.isbn, c.isbn);
    EXPECT_EQ(note.year, c.year);
    EXPECT_EQ(note.shelf, c.shelf);
    EXPECT_EQ(note.dateRead, c.dateRead);
    EXPECT_EQ(note.rating, c.rating);
    EXPECT_EQ(note.review, c.review);
    EXPECT_EQ(note.privateNotes, c.privateNotes);
    std::string joined;
    auto join = [&joined](const std::string& start, const std::string& part,
                          const std::string& end) {
        if (part.empty())
            return;
        if (!joined.empty())
            joined += ", ";
        joined += start + part + end;
    };
    join("ISBN ", note.isbn, "");
    join("", note.year, "");
    join("", note.shelf, "");
    join("read ", note.dateRead, "");
    join("", note.rating, " stars");
    join("", note.review, "");
    join("private notes: ", note.privateNotes, "");
    EXPECT_PRED_FORMAT2(sameBytes, joined, c.note);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, GoodreadsNoteTest,
    ::testing::Values(
        NoteCase{"everyPart",
                 "ISBN 9780441013593, 1965, read 2023/04/01, 5 stars, Spice, sand, private "
                 "notes: signed, twice",
                 "9780441013593", "1965", "", "2023/04/01", "5", "Spice, sand", "signed, twice"},
        NoteCase{"isbn10AndYear", "ISBN 044101359X, 1949", "044101359X", "1949", "", "", "", "",
                 ""},
        NoteCase{"yearOnly", "1847", "", "1847", "", "", "", "", ""},
        NoteCase{"dateAndReview", "read 2023-04-01, good", "", "", "", "2023-04-01", "", "good",
                 ""},
        NoteCase{"yearBeforeTheCommonEra", "-800, an epic", "", "-800", "", "", "", "an epic", ""},
        NoteCase{"dateThenYearIsReview", "read 2023/04/01, 1965", "", "", "", "2023/04/01", "",
                 "1965", ""},
        NoteCase{"notTheForm", "bought in Lyon, 1999", "", "", "", "", "", "bought in Lyon, 1999",
                 ""},
        NoteCase{"isbnNotANumber", "ISBN unknown, 1965", "", "", "", "", "", "ISBN unknown, 1965",
                 ""},
        NoteCase{"isbnOfElevenDigits", "ISBN 04410135977", "", "", "", "", "", "ISBN 04410135977",
                 ""},
        NoteCase{"fiveDigits", "19650, x", "", "", "", "", "", "19650, x", ""},
        NoteCase{"separatorAtTheEnd", "1965, ", "", "", "", "", "", "1965, ", ""},
        NoteCase{"empty", "", "", "", "", "", "", "", ""},
        NoteCase{"shelfAndRating", "ISBN 9780141439587, 1815, to-read, 4 stars", "9780141439587",
                 "1815", "to-read", "", "4", "", ""},
        NoteCase{"shelfOfTheReadersOwn", "1922, did-not-finish, 2 stars, Too long", "", "1922",
                 "did-not-finish", "", "2", "Too long", ""},
        // A word without a hyphen is no shelf, six stars no rating, half a star neither.
        NoteCase{"wordIsReview", "1965, great, 6 stars", "", "1965", "", "", "", "great, 6 stars",
                 ""},
        NoteCase{"halfStarIsReview", "4.5 stars, fine", "", "", "", "", "", "4.5 stars, fine", ""},
        NoteCase{"onlyPrivateNotes", "private notes: lent to Sam", "", "", "", "", "", "",
                 "lent to Sam"},
        NoteCase{"privateNotesEmptyIsReview", "good, private notes: ", "", "", "", "", "",
                 "good, private notes: ", ""},
        NoteCase{"privateNotesTwiceFirstSplits", "a, private notes: b, private notes: c", "", "",
                 "", "", "", "a", "b, private notes: c"}),
    CaseName());

// Goodreads -> Folianto -> Goodreads: the export's ISBN13 (or ISBN), My Rating, Original
// Publication Year, Date Read, Exclusive Shelf and Private Notes are the first file's (of a
// book on the read shelf, none: an import writes no "read" into the note), and its import
// gives the same books.
struct GoodreadsTrip {
    const char* name;
    const char* file;
    std::vector<std::vector<std::string>> rows;
};

void PrintTo(const GoodreadsTrip& c, std::ostream* out) {
    *out << c.file;
}

class GoodreadsTripTest : public ::testing::TestWithParam<GoodreadsTrip> {};

TEST_P(GoodreadsTripTest, ColumnsComeBackFromTheNotes) {
    ImportedBooks first = csvImport::readFile(fixture(GetParam().file));
    std::ostringstream out;
    csvExport::write(first.books, "goodreads", out);
    std::vector<std::vector<std::string>> rows;
    CsvReader::read("export.csv", out.str(),
                    [&](const std::vector<std::string>& values, std::size_t count, std::size_t) {
                        ASSERT_EQ(count, 24u);
                        rows.push_back({values[1], values[5], values[6], values[7], values[13],
                                        values[14], values[18], values[19], values[21]});
                    });
    std::vector<std::vector<std::string>> expected = {
        {"Title", "ISBN", "ISBN13", "My Rating", "Original Publication Year", "Date Read",
         "Exclusive Shelf", "My Review", "Private Notes"}};
    expected.insert(expected.end(), GetParam().rows.begin(), GetParam().rows.end());
    EXPECT_EQ(rows, expected);
    ImportedBooks second = csvImport::read("export.csv", out.str());
    EXPECT_EQ(listOf(second.books), listOf(first.books));
}

INSTANTIATE_TEST_SUITE_P(
    Goodreads, GoodreadsTripTest,
    ::testing::Values(
        GoodreadsTrip{"goodreads",
                      "goodreads.csv",
                      {{"1984", "=\"0451524934\"", "", "4", "1949", "", "to-read", "", ""},
                       {"Dune", "", "=\"9780441013593\"", "5", "1965", "2023/04/01", "",
                        "Spice, sand and \"worms\", at last. A second paragraph, after a line "
                        "break.",
                        ""},
                       {"Wuthering Heights", "", "", "", "1847", "", "currently-reading", "", ""}}},
        GoodreadsTrip{"shelvesRatingsAndPrivateNotes",
                      "goodreads-shelves.csv",
                      {{"Dune", "", "=\"9780441013593\"", "5", "1965", "2023/04/01", "",
                        "Spice. and sand.", "Signed copy, from Lyon"},
                       {"Emma", "", "=\"9780141439587\"", "", "1815", "", "to-read", "", ""},
                       {"Piranesi", "", "=\"9781635575637\"", "4", "2020", "", "currently-reading",
                        "A house. of halls", ""},
                       {"Ulysses", "", "", "2", "1922", "", "did-not-finish", "Too long. Gave up.",
                        "Try again & later"}}}),
    CaseName());

// HTML as the sites write their reviews, as plain text on one line.
struct HtmlCase {
    const char* name;
    std::string html, text;
};

void PrintTo(const HtmlCase& c, std::ostream* out) {
    *out << c.name;
}

class HtmlTextTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTextTest, GivesThePlainText) {
    EXPECT_PRED_FORMAT2(sameBytes, htmlText::plain(GetParam().html), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Html, HtmlTextTest,
    ::testing::Values(
        HtmlCase{"plain", "Spice and sand", "Spice and sand"},
        HtmlCase{"paragraphs", "<p>One</p><p>Two</p>", "One. Two"},
        HtmlCase{"sentenceEndsKept", "<p>One.</p><p>Two?</p><p>Three</p>", "One. Two? Three"},
        HtmlCase{"goodreadsBreaks", "a<br/><br />b<BR>c", "a. b. c"},
        HtmlCase{"calibreComments", "<div><p>Spice &amp; sand.</p>\n<p class=\"x\">Worms</p></div>",
                 "Spice & sand. Worms"},
        HtmlCase{"listItems", "<ul><li>one</li><li>two</li></ul>", "one. two"},
        HtmlCase{"inlineTagsGo", "<b>bold</b> and <a href=\"x\">link</a>, <i>it</i>alic",
                 "bold and link, italic"},
        HtmlCase{"references", "&lt;tag&gt; &quot;q&quot; &#233;t&#xE9; &hellip;&#39;",
                 "<tag> \"q\" \xC3\xA9t\xC3\xA9 \xE2\x80\xA6'"},
        HtmlCase{"nonBreakingSpaces", "a&nbsp;&nbsp;b&nbsp;", "a b"},
        HtmlCase{"unknownAndBareAmpersands", "&bogus; & AT&T", "&bogus; & AT&T"},
        HtmlCase{"notCharacters", "&#0; &#xD800; &#99999999;", "&#0; &#xD800; &#99999999;"},
        HtmlCase{"lessThanInText", "1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
        HtmlCase{"tagNeverClosed", "a <b", "a <b"},
        HtmlCase{"comment", "a<!-- <p>hidden</p> -->b", "ab"},
        HtmlCase{"script", "a<script>var p = '<p>';</SCRIPT>b<style>p{}</style>c", "abc"},
        HtmlCase{"blanksAndLineBreaks", "  many \r\n\t blanks  ", "many blanks"},
        HtmlCase{"onlyMarkup", "<div><br></div>", ""},
        HtmlCase{"bytesKept", "\xFF\xFE <p>\xE9t\xE9</p>", "\xFF\xFE. \xE9t\xE9"},
        // What a long review must not read again from each & or <.
        HtmlCase{"unterminatedAmpersands", "&a&a&amp&amp;&", "&a&a&amp&&"},
        HtmlCase{"referenceAtItsLongest", "&#x10FFFF;&#1114111;&#00000065;",
                 "\xF4\x8F\xBF\xBF\xF4\x8F\xBF\xBF"
                 "A"},
        HtmlCase{"semicolonTooFar", "&amplifier; &#000000065;", "&amplifier; &#000000065;"},
        HtmlCase{"lessThansWithoutGreaterThan", "<a<a <b x", "<a<a <b x"},
        HtmlCase{"lessThansThenATag", "<a <b<br/>c", "c"},
        HtmlCase{"aTagRunsToTheNextGreaterThan", "x <y and <b>bold</b> <i>it", "x bold it"},
        HtmlCase{"nestedTags", "<div><p><em><b>deep</b></em> text</p><div>next</div></div>",
                 "deep text. next"},
        HtmlCase{"breaksSelfClosed", "one<br/>two<br />three<BR/>", "one. two. three"},
        HtmlCase{"divsAfterSentences", "<div>Done.</div><div>Then</div>", "Done. Then"},
        HtmlCase{"commentNeverClosed", "a<!-- b <p>c", "a"},
        HtmlCase{"scriptNeverClosed", "a<script>b</scrip", "a"}),
    CaseName());

class AddAllTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("books.txt");
};

// Another program saved meanwhile: its books stay, and of a title held the held book stays.
TEST_F(AddAllTest, MergesWithAnotherSaveAndKeepsTheFirstOfATitle) {
    writeFile(path, "Dune\nFrank Herbert\nSF\n\n");
    TextDatabase database(path);
    writeFile(dir.file("other"), "Dune\nFrank Herbert\nSF\n\nEmma\nJane Austen\nNovel\n\n");
    ASSERT_EQ(::rename(dir.file("other").c_str(), path.c_str()), 0);
    BookSet books{Book("Dune", "someone else", "", ""), Book("Emma", "another", "", ""),
                  Book("Zazie", "Raymond Queneau", "", "")};
    EXPECT_EQ(database.addAll(books), 1u);
    EXPECT_EQ(titles(books), "Dune,Emma");
    EXPECT_PRED_FORMAT2(sameBytes, readFile(path),
                        "Dune\nFrank Herbert\nSF\n\nEmma\nJane Austen\nNovel\n\n"
                        "Zazie\nRaymond Queneau\n\n\n");
    database.leaveFileAtEnd();
}

// A save that fails changes nothing: not the file, not the catalogue, not the books offered.
TEST_F(AddAllTest, FailedSaveLeavesEverythingAsItWas) {
    writeFile(path, "Dune\nFrank Herbert\nSF\n\n");
    FaultyCalls calls;
    TextDatabase database(path, calls);
    BookSet books{Book("Emma", "", "", ""), Book("Dune", "x", "", ""), Book("Zazie", "", "", "")};
    calls.failAt(FaultyCalls::Write, 1, EIO, true);
    EXPECT_THROW(database.addAll(books), Database::Error);
    EXPECT_EQ(titles(books), "Dune,Emma,Zazie");
    EXPECT_EQ(titles(database.books()), "Dune");
    EXPECT_PRED_FORMAT2(sameBytes, readFile(path), "Dune\nFrank Herbert\nSF\n\n");
    calls.reset();
    database.leaveFileAtEnd();
}

// A file of a few megabytes, read in several pieces: the progress reaches the whole file, the
// books are those of a reading without it; a cancelled reading stops with nothing read.
TEST(CsvImportProgress, ReachesTheWholeFileAndStopsWhenCancelled) {
    TempDir dir;
    std::string content = "title,author\n";
    for (int i = 0; i < 200000; ++i)
        content += "Book " + std::to_string(i) + ",Author " + std::to_string(i % 97) + "\n";
    ASSERT_GT(content.size(), std::size_t(3) << 20);
    writeFile(dir.file("many.csv"), content);
    writeFile(dir.file("few.csv"), "title\nDune\n");

    ReadProgress progress;
    EXPECT_EQ(progress.fraction(), 0.0);
    const ImportedBooks read = csvImport::readFile(dir.file("many.csv"), &progress);
    EXPECT_EQ(progress.fraction(), 1.0);
    EXPECT_TRUE(SameBooks()(read.books, csvImport::readFile(dir.file("many.csv")).books));
    EXPECT_EQ(read.books.size(), 200000u);

    for (const char* name : {"many.csv", "few.csv"}) {
        ReadProgress cancelled;
        cancelled.cancel();
        EXPECT_THROW(csvImport::readFile(dir.file(name), &cancelled), ReadProgress::Cancelled)
            << name;
        EXPECT_LT(cancelled.fraction(), 1.0) << name;
    }
}

// The controller's reader of the files to import: the books, the layout, the progress, the
// cancel and the failures of the CSV import's reading, through the reader's interface.
TEST(CsvImportReaderTest, ReadsAsTheImportDoes) {
    TempDir dir;
    writeFile(dir.file("few.csv"), "title,author\nDune,Frank Herbert\nEmma,Jane Austen\n");
    writeFile(dir.file("empty.csv"), "");
    const CsvImportReader csv;
    const ImportReader& reader = csv;

    ReadProgress progress;
    const ImportedBooks read = reader.read(dir.file("few.csv"), &progress);
    const ImportedBooks import = csvImport::readFile(dir.file("few.csv"));
    EXPECT_EQ(progress.fraction(), 1.0);
    EXPECT_TRUE(SameBooks()(read.books, import.books));
    EXPECT_EQ(read.rows, 2u);
    EXPECT_STREQ(read.layout, import.layout);

    ReadProgress cancelled;
    cancelled.cancel();
    EXPECT_THROW(reader.read(dir.file("few.csv"), &cancelled), ReadProgress::Cancelled);
    try {
        reader.read(dir.file("empty.csv"), nullptr);
        ADD_FAILURE() << "a file without a header row was read";
    } catch (const TransferFailure& failure) {
        EXPECT_EQ(failure.kind(), TransferFailure::Kind::noHeader);
        EXPECT_EQ(failure.file(), dir.file("empty.csv"));
    }
}

TEST(CsvExportTest, RefusesToWriteOverTheCatalogue) {
    TempDir dir;
    writeFile(dir.file("books.txt"), "Dune\n\n\n\n");
    ASSERT_EQ(::symlink("books.txt", dir.file("link.csv").c_str()), 0);
    for (const char* name : {"books.txt", "link.csv"})
        EXPECT_THROW(csvExport::writeFile(BookSet{}, "folianto", dir.file(name),
                                          dir.file("books.txt"), SystemCalls::real()),
                     TransferFailure)
            << name;
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("books.txt")), "Dune\n\n\n\n");
}

} // namespace

} // namespace folianto
