#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/Book.h"

// Which columns of a CSV or TSV file make a book, as its header row tells:
//
// - a Goodreads export (Book Id, Title, Author, ..., Bookshelves, Exclusive Shelf, My Review):
//   title from Title, author from Author, genre from the first of Bookshelves that is not
//   read, to-read or currently-reading, note from "ISBN <ISBN13, else ISBN>", "<Original
//   Publication Year, else Year Published>", "read <Date Read>" and My Review, the ones that
//   are not empty joined by ", ". Only there are the ISBN columns' spreadsheet formulas
//   ="0451524934" unwrapped.
// - a Calibre catalogue (title, authors and one of tags, comments, pubdate, uuid, title_sort,
//   author_sort): title, authors, the first of tags, and the note from "ISBN <isbn>",
//   publisher, the date of pubdate (before its "T"), series and comments.
// - a LibraryThing export (Primary Author, or AUTHOR (last, first) in the older one): Title,
//   the author, the first of Tags, and the note from "ISBN <ISBN, without its brackets>",
//   Date and Review.
// - any other header that names the fields: title or book, author or authors, genre, misc,
//   notes or note; Folianto's own export is one.
//
// Names are matched whatever their case, blanks and single quotes around them left out.
// A value with line breaks gets a blank for each (CRLF or LF): the catalogue keeps a book's
// values on single lines. Every other byte stays as it was.
class CsvLayout {
public:
    // Reads the header row; throws CsvReader::Error (the file's name, line 1) when it names
    // no title column.
    CsvLayout(const std::vector<std::string>& header, std::size_t count, const std::string& name,
              std::size_t line);

    // The layout's name, for the summary.
    const char* name() const;

    // The book in a row of count values, which it may take over; joined grows by the values
    // whose line breaks became blanks.
    Book bookOf(std::string* values, std::size_t count, std::size_t& joined) const;

private:
    enum class Kind { goodreads, calibre, libraryThing, named };
    // The columns that give each part of a book; none is `absent`.
    enum Part {
        title,
        author,
        shelves,
        genre,
        isbn13,
        isbn,
        originalYear,
        year,
        dateRead,
        review,
        publisher,
        date,
        series,
        comments,
        misc,
        parts
    };
    static constexpr std::size_t absent = static_cast<std::size_t>(-1);

    Kind kind = Kind::named;
    std::size_t columns[parts];
};
