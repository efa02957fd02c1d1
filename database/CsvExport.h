#pragma once

#include <iosfwd>
#include <string>

#include "core/BookSet.h"

namespace folianto {

class SystemCalls;

// Writes a catalogue as CSV (RFC 4180: values in double quotes, quotes doubled, rows ended by
// CRLF), a header row first, then one row per book in title order. Values go out byte for
// byte, with no formula escaping: the file is data, and CsvImport reads it back to the same
// books.
namespace csvExport {

enum class Format {
    // title,author,genre,misc
    folianto,
    // The Goodreads export's 24 columns: Title, Author, the genre in Bookshelves, and the
    // note in My Review, less what a Goodreads import wrote at its start (GoodreadsNote):
    // its ISBN in ISBN13 or ISBN, its year in Original Publication Year, its date in Date
    // Read. The others stay empty.
    goodreads
};

// The format named "folianto" or "goodreads"; false for any other name.
bool formatNamed(const std::string& name, Format& format);

void write(const BookSet& books, Format format, std::ostream& out);

// Writes the file at path crash-safe (a temporary file beside it, synced and renamed), so
// that it holds either its old content or the whole export. Throws TransferFailure
// ("PATH: reason") when it cannot, or when path is the catalogue file itself.
void writeFile(const BookSet& books, Format format, const std::string& path,
               const std::string& catalogueFile, SystemCalls& calls);

} // namespace csvExport

}  // namespace folianto
