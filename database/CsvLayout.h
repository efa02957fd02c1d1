#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/Book.h"

namespace folianto {

// Which columns of a CSV or TSV file make a book, as its header row tells:
//
// - a Goodreads export (Book Id, Title, Author, ..., Bookshelves, Exclusive Shelf, My Review):
//   title from Title, author from Author, genre from the first of Bookshelves that is not
//   read, to-read or currently-reading, note from "ISBN <ISBN13, else ISBN>", "<Original
//   Publication Year, else Year Published>", "read <Date Read>" and My Review, the ones that
//   are not empty joined by ", ". Only there are the ISBN columns' spreadsheet formulas
//   ="0451524934" unwrapped.
// - a StoryGraph export (ISBN/UID, Read Status and Star Rating): Title, Authors (a list, as
//   written), the first of Tags, else of Moods, and the note from "ISBN <ISBN/UID>" (when it is
//   an ISBN), the Read Status other than "read", "read <Last Date Read>", "<Star Rating>
//   stars" and Review.
// - a Hardcover export (Hardcover Book ID): Title, Author, the first of Genres, else of Tags,
//   and the note from "ISBN <ISBN 13, else ISBN 10>", the Status other than "Read", "read
//   <Date Finished>", "<Rating> stars" and Review.
// - a BookWyrm export (author_text): title, author_text, the shelf_name of a shelf of the
//   reader's own, and the note from "ISBN <isbn_13, else isbn_10>", the shelf_name of the
//   to-read, reading and stopped-reading shelves, "read <finish_date>", "<rating> stars",
//   review_name and review_content.
// - a Calibre catalogue (title, authors and one of tags, comments, pubdate, uuid, title_sort,
//   author_sort): title, authors, the first of tags, and the note from "ISBN <isbn>",
//   publisher, the date of pubdate (before its "T"; none for Calibre's 0101-01-01), "series
//   <series> <series_index>" and comments.
// - a LibraryThing export (Primary Author, or AUTHOR (last, first) in the older one): Title,
//   the author, the first of Tags, and the note from "ISBN <ISBN, without its brackets>",
//   Date and Review.
// - any other header that names the fields: title or book, author or authors, genre, misc,
//   notes or note; Folianto's own export is one.
//
// Names are matched whatever their case, blanks and single quotes around them left out.
// A value with line breaks gets a blank for each (CRLF or LF): the catalogue keeps a book's
// values on single lines. In the sites' layouts (all but the last), each value loses the
// blanks at its ends, a title or an author each run of blanks inside it, and the values the
// sites write in HTML (Goodreads' My Review, StoryGraph's Review, BookWyrm's review_content,
// Calibre's comments) become plain text (htmlText). Named columns keep every other byte as it
// was.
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

private:
    enum class Kind { goodreads, storyGraph, hardcover, bookWyrm, calibre, libraryThing, named };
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
        publisher,
        date,
        series,
        seriesIndex,
        comments,
        misc,
        parts
    };
    static constexpr std::size_t absent = static_cast<std::size_t>(-1);

    Kind kind = Kind::named;
    std::size_t columns[parts];
    std::size_t headerCount = 0;
};

}  // namespace folianto
