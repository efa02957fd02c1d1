// Fuzz target of the round trip of a backup: any bytes, taken as a catalogue file, are read as
// the program reads "books.txt", exported as CSV and imported again.
//
// The books read must come back from the export value for value, whatever bytes they hold (NUL
// bytes, quotes, separators, carriage returns, bytes that are no UTF-8, values all empty),
// with nothing refused, joined, repeated or skipped as blank, in named columns; and the books
// imported, saved as the catalogue saves them, must give the same file as the books read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/TransferFailure.h"
#include "database/file/BookFile.h"
#include "database/file/CatalogueReader.h"
#include "database/exchange/CsvExport.h"
#include "database/exchange/CsvImport.h"
#include "fuzz/FuzzSupport.h"

namespace folianto {

namespace {

// The books as a save writes them: four lines each, in title order.
std::string saved(const BookSet& books) {
    std::ostringstream out;
    for (const Book& book : books)
        out << book << '\n';
    return out.str();
}

} // namespace

}  // namespace folianto

using namespace folianto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    BookSet books;
    CatalogueReader::insertInTitleOrder(content, books);
    std::ostringstream out;
    csvExport::write(books, "folianto", out);
    try {
        const ImportedBooks back = csvImport::read("export.csv", out.str());
        if (back.joined != 0 || back.repeated != 0 || back.blankRows != 0 ||
            back.rows != books.size() || std::strcmp(back.layout, "named columns") != 0)
            fuzz::finding("the export read back joined, repeated, skipped or changed its layout");
        if (saved(back.books) != saved(books))
            fuzz::finding("the export read back gives another catalogue");
    } catch (const TransferFailure& error) {
        fuzz::finding(std::string("the export is refused: ") + error.what());
    }
    return 0;
}
