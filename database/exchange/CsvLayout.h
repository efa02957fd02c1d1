#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/Book.h"

namespace folianto {

// Which columns of a CSV or TSV file make a book, as its header row tells, and how an export in
// a layout is written. Each layout is one description in CsvLayout.cc: its characteristic
// columns, each with a weight (the distinctive ones weigh most), the least score that tells it,
// the columns that give each part of a book, how its genre and note are made, and for a layout
// that an export writes, its name for --format, its header and how a book's row is made:
//
// - a Goodreads export: Title, Author, the first of Bookshelves that is not read, to-read,
//   currently-reading or the Exclusive Shelf, and the note from "ISBN <ISBN13, else ISBN>",
//   "<Original Publication Year, else Year Published>", the Exclusive Shelf other than "read",
//   "read <Date Read>", "<My Rating> stars" (not 0), My Review and "private notes: <Private
//   Notes>". Only there are the ISBN columns' spreadsheet formulas ="0451524934" unwrapped.
//   Its export ("goodreads") writes the 24 columns of Goodreads' own: Title, Author, the genre
//   in Bookshelves, and the note split back as a Goodreads import wrote it (GoodreadsNote): its
//   ISBN in ISBN13 or ISBN (as a formula), its year in Original Publication Year, its shelf in
//   Exclusive Shelf, its date in Date Read, its rating in My Rating, its private notes in
//   Private Notes and the rest in My Review. The others stay empty.
// - a StoryGraph export (ISBN/UID, or ISBN in the older one): Title, Authors (a list, as
//   written), the first of Tags, else of Moods, and the note from "ISBN <ISBN/UID>" (when it is
//   an ISBN), the Read Status other than "read", "read <Last Date Read>", "<Star Rating>
//   stars" and Review.
// - a Hardcover export: Title, Author, the first of Genres, else of Tags, and the note from
//   "ISBN <ISBN 13, else ISBN 10>", the Status other than "Read", "read <Date Finished>",
//   "<Rating> stars" and Review.
// - a BookWyrm export: title, author_text, the shelf_name of a shelf of the reader's own, and
//   the note from "ISBN <isbn_13, else isbn_10>", the shelf_name of the to-read, reading and
//   stopped-reading shelves, "read <finish_date>", "<rating> stars", review_name and
//   review_content.
// - a Calibre catalogue: title, authors, the first of tags, and the note from "ISBN <isbn>",
//   publisher, the date of pubdate (before its "T"; none for Calibre's 0101-01-01), "series
//   <series> <series_index>" and comments.
// - a LibraryThing export: Title, the author (Primary Author, or AUTHOR (last, first) in the
//   older one), the first of Tags, and the note from "ISBN <ISBN, without its brackets>", Date,
//   Review and Comment.
// - Folianto's own export (the header title,author,genre,misc as it writes it): every byte of
//   a value kept, a line feed (which books.txt cannot hold) made a blank. Its export
//   ("folianto") writes the four parts of each book byte for byte.
// - any other header that names the fields: title or book, author or authors, genre, misc,
//   notes or note.
//
// The layout is the one whose score is highest of those that reach their least, named columns
// when none does, so that an older vintage of a site's export or one cut down in a spreadsheet
// is still that site's. Names are matched whatever their case, blanks and single quotes around
// them left out. Outside Folianto's own layout, each line break in a value (CRLF, LF or a lone
// CR) becomes a blank, and each value loses the blanks at its ends; in the sites' layouts a
// title or an author also each run of blanks inside it, and the values the sites write in HTML
// (reviews, comments and notes) become plain text (htmlText).
class CsvLayout {
public:
    // Reads the header row; throws TransferFailure (the file's name, line 1) when it names
    // no title column.
    CsvLayout(const std::vector<std::string>& header, std::size_t count, const std::string& name,
              std::size_t line);

    // The layout's name, for the summary.
    const char* name() const;

    // How many values each row holds: a site's export writes as many as its header names,
    // so that a row of more or fewer did not split as written. 0 for named columns, whose
    // rows may leave out the columns at their end.
    std::size_t fixedCount() const;

    // The book in a row of count values, which it may take over; joined grows by the values
    // whose line breaks became blanks.
    Book bookOf(std::string* values, std::size_t count, std::size_t& joined) const;

    // The layout that an export named format writes ("folianto", "goodreads"); throws
    // std::invalid_argument for a name that no layout has (isExported says which have one).
    static CsvLayout exported(const std::string& format);
    static bool isExported(const std::string& format);

    // The header row of an export in this layout, its names joined by commas.
    std::string exportHeader() const;

    // How many columns that header names.
    std::size_t exportColumns() const;

    // Takes the values of an export's row, each with its column, in the header's order; a
    // value not quoted is written as nothing when it is empty, as the site leaves such a value.
    using ExportValue =
        std::function<void(std::size_t column, const std::string& text, bool quoted)>;
    // Gives put the values of a book's row in an export in this layout; a column it is given
    // none for is empty.
    void exportRow(const Book& book, const ExportValue& put) const;

    // The columns that give each part of a book; none is `absent`.
    enum Part {
        title,
        author,
        shelves,
        moods,
        shelfName,
        genre,
        isbn13,
        isbn,
        originalYear,
        year,
        status,
        dateRead,
        rating,
        reviewName,
        review,
        privateNotes,
        publisher,
        date,
        series,
        seriesIndex,
        comments,
        note,
        parts
    };
    // One layout's description (CsvLayout.cc).
    struct Description;
    // A row's values as a layout reads them (CsvLayout.cc).
    class Row;
    // An export's row as a layout fills it (CsvLayout.cc).
    class ExportRow;

private:
    explicit CsvLayout(const Description& description);

    static constexpr std::size_t absent = static_cast<std::size_t>(-1);

    const Description* description;
    std::size_t columns[parts];
    std::size_t headerCount = 0;
};

}  // namespace folianto
