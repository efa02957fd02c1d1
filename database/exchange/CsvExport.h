#pragma once

#include <iosfwd>
#include <string>

#include "core/BookSet.h"

namespace folianto {

class SystemCalls;

// Writes a catalogue as CSV (RFC 4180: values in double quotes, quotes doubled, rows ended by
// CRLF), a header row first, then one row per book in title order. Values go out byte for
// byte, with no formula escaping: the file is data, and csvImport reads it back to the same
// books.
namespace csvExport {

// Whether an export writes a layout of that name: "folianto" (title,author,genre,misc) or
// "goodreads" (the Goodreads export's 24 columns), as CsvLayout describes them.
bool formatNamed(const std::string& name);

// Writes books in the layout named format; throws std::invalid_argument for a name that
// formatNamed does not know.
void write(const BookSet& books, const std::string& format, std::ostream& out);

// Writes the file at path crash-safe (a temporary file beside it, synced and renamed), so
// that it holds either its old content or the whole export. Throws TransferFailure
// ("PATH: reason") when it cannot, or when path is the catalogue file itself.
void writeFile(const BookSet& books, const std::string& format, const std::string& path,
               const std::string& catalogueFile, SystemCalls& calls);

} // namespace csvExport

}  // namespace folianto
