/*
 * Turns a set of books into CSV text and puts that text into a file. write() streams either layout
 * row by row through writeValue(), reusing one buffer for all values. writeFile() first refuses a
 * planted link and the catalogue itself, and only then gives FileReplacer a callback that runs
 * write() on the new file's stream.
 */
#include "database/CsvExport.h"

#include <csv.h>
#include <sys/stat.h>

#include <array>
#include <ostream>

#include "core/TransferFailure.h"
#include "database/CsvReader.h"
#include "database/FileReplacer.h"
#include "database/GoodreadsNote.h"
#include "database/SystemCalls.h"

namespace folianto {

namespace {

const char* const foliantoHeader = "title,author,genre,misc\r\n";
const char* const goodreadsHeader =
    "Book Id,Title,Author,Author l-f,Additional Authors,ISBN,ISBN13,My Rating,Average Rating,"
    "Publisher,Binding,Number of Pages,Year Published,Original Publication Year,Date Read,"
    "Date Added,Bookshelves,Bookshelves with positions,Exclusive Shelf,My Review,Spoiler,"
    "Private Notes,Read Count,Owned Copies\r\n";

// One value in double quotes, its quotes doubled (libcsv's writer).
void writeValue(std::ostream& out, const std::string& value, std::string& buffer) {
    // Room for the worst case: a value of nothing but quotes doubles in size and gains two more
    // around it, so 3 bytes can need 8.
    buffer.resize(2 * value.size() + 2);
    std::size_t size = csv_write(&buffer[0], buffer.size(), value.data(), value.size());
    out.write(buffer.data(), static_cast<std::streamsize>(size));
}

// The columns of a Goodreads export that an export fills.
constexpr std::size_t goodreadsColumns = 24;
// Positions in goodreadsHeader counted from 0, so the two must change together: "My Review" is the
// 20th name there and 19 here.
enum GoodreadsColumn : std::size_t {
    bookId = 0,
    title = 1,
    author = 2,
    isbn10 = 5,
    isbn13 = 6,
    originalYear = 13,
    dateRead = 14,
    bookshelves = 16,
    myReview = 19
};

bool sameFile(const std::string& a, const std::string& b) {
    // Device and inode together identify a file, so a hard link or another spelling of the path
    // counts as the same one. A file that does not exist fails stat() and gives false.
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

namespace csvExport {

bool formatNamed(const std::string& name, Format& format) {
    if (name == "folianto")
        format = Format::folianto;
    else if (name == "goodreads")
        format = Format::goodreads;
    else
        return false;
    return true;
}

void write(const BookSet& books, Format format, std::ostream& out) {
    const auto& keys = Book::keys();
    std::string buffer;
    if (format == Format::folianto) {
        out << foliantoHeader;
        for (const auto& book : books) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (i > 0)
                    out.put(',');
                writeValue(out, book.at(keys[i]), buffer);
            }
            out.write("\r\n", 2);
        }
        return;
    }
    out << goodreadsHeader;
    for (const auto& book : books) {
        const GoodreadsNote note(book.at(keys[Book::note]));
        // The 24 columns; the ones a Goodreads export always quotes are quoted even when
        // empty, ISBN and ISBN13 as its spreadsheet formulas ="...".
        std::array<std::string, goodreadsColumns> row;
        // Starts out all false: a column that is never put stays unquoted and leaves nothing
        // between its commas.
        std::array<bool, goodreadsColumns> quoted{};
        auto put = [&](std::size_t column, const std::string& value, bool always) {
            row[column] = value;
            quoted[column] = always || !value.empty();
        };
        put(bookId, "", true);
        put(title, book.at(keys[Book::title]), true);
        put(author, book.at(keys[Book::author]), true);
        // The length picks the column: 0451524934 has 10 characters and goes to ISBN as
        // ="0451524934", which writeValue() then turns into "=""0451524934""".
        if (!note.isbn.empty())
            put(note.isbn.size() == 13 ? isbn13 : isbn10, "=\"" + note.isbn + "\"", true);
        put(originalYear, note.year, false);
        put(dateRead, note.dateRead, false);
        put(bookshelves, book.at(keys[Book::genre]), true);
        put(myReview, note.review, true);
        for (std::size_t column = 0; column < goodreadsColumns; ++column) {
            if (column > 0)
                out.put(',');
            if (quoted[column])
                writeValue(out, row[column], buffer);
        }
        out.write("\r\n", 2);
    }
}

void writeFile(const BookSet& books, Format format, const std::string& path,
               const std::string& catalogueFile, SystemCalls& calls) {
    FileReplacer replacer(calls);
    std::string target = replacer.resolveLinks(path);
    // Asked before resolveLinks() runs again for the catalogue, so that the link reported is one
    // met on the way to path.
    if (!replacer.plantedLink().empty())
        throw TransferFailure(TransferFailure::Kind::plantedLink, replacer.plantedLink(), 0);
    std::string catalogue = replacer.resolveLinks(catalogueFile);
    // sameFile() needs both files to exist; comparing the resolved names also catches a catalogue
    // that has not been written yet.
    if (sameFile(path, catalogueFile) || (!target.empty() && target == catalogue))
        throw TransferFailure(TransferFailure::Kind::overCatalogue, path, 0);
    if (!replacer.replace(path, [&](std::ostream& out) { write(books, format, out); }))
        throw TransferFailure(TransferFailure::Kind::cannotWrite, path, 0);
}

} // namespace csvExport

}  // namespace folianto
