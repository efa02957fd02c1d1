/*
 * Turns a set of books into CSV text, on a stream or in a file. Both routes share one row writer:
 * the layout hands each value to a callback with its column number, and the callback adds the
 * commas. The file route first refuses destinations that would overwrite the catalogue, then
 * passes the same writer to the file replacer.
 */
#include "database/exchange/CsvExport.h"

#include <csv.h>
#include <sys/stat.h>

#include <ostream>

#include "core/TransferFailure.h"
#include "database/exchange/CsvLayout.h"
#include "database/file/FileReplacer.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// One value in double quotes, its quotes doubled (libcsv's writer).
void writeValue(std::ostream& out, const std::string& value, std::string& buffer) {
    // Room for the worst case, a value made only of quotes: one quote becomes four bytes, 2 * 1 +
    // 2.
    buffer.resize(2 * value.size() + 2);
    std::size_t size = csv_write(&buffer[0], buffer.size(), value.data(), value.size());
    out.write(buffer.data(), static_cast<std::streamsize>(size));
}

// The header, then a row for each book, as the layout makes them.
void writeIn(const CsvLayout& layout, const BookSet& books, std::ostream& out) {
    out << layout.exportHeader() << "\r\n";
    const std::size_t columns = layout.exportColumns();
    std::string buffer;
    // The columns of the row begun so far, each after a comma but the first; one that the
    // layout gives no value for stays empty.
    std::size_t begun = 0;
    // From begun 0, beginTo(2) puts two commas and leaves begun at 3. A column already begun adds
    // none, so the layout must give its columns in ascending order.
    auto beginTo = [&](std::size_t column) {
        for (; begun <= column; ++begun)
            if (begun > 0)
                out.put(',');
    };
    const CsvLayout::ExportValue put = [&](std::size_t column, const std::string& text,
                                           bool quoted) {
        beginTo(column);
        if (quoted || !text.empty())
            writeValue(out, text, buffer);
    };
    for (const auto& book : books) {
        // Both lambdas hold begun by reference; without this reset the next row would get no
        // commas.
        begun = 0;
        layout.exportRow(book, put);
        beginTo(columns - 1);
        out.write("\r\n", 2);
    }
}

// False when either stat fails, so a missing file matches nothing here.
bool sameFile(SystemCalls& calls, const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return calls.stat(a, first) == 0 && calls.stat(b, second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

namespace csvExport {

bool formatNamed(const std::string& name) {
    return CsvLayout::isExported(name);
}

void write(const BookSet& books, const std::string& format, std::ostream& out) {
    writeIn(CsvLayout::exported(format), books, out);
}

void writeFile(const BookSet& books, const std::string& format, const std::string& path,
               const std::string& catalogueFile, SystemCalls& calls) {
    const CsvLayout layout = CsvLayout::exported(format);
    FileReplacer replacer(calls);
    std::string planted;
    std::string target = replacer.resolveLinks(path, &planted);
    if (!planted.empty())
        throw TransferFailure(TransferFailure::Kind::plantedLink, planted, 0);
    std::string catalogue = replacer.resolveLinks(catalogueFile);
    // Device and inode catch a hard link under another name; the resolved names still compare when
    // a file is missing. Two empty results do not count as equal.
    if (sameFile(calls, path, catalogueFile) || (!target.empty() && target == catalogue))
        throw TransferFailure(TransferFailure::Kind::overCatalogue, path, 0);
    if (!replacer.replace(path, [&](std::ostream& out) { writeIn(layout, books, out); }).saved)
        throw TransferFailure(TransferFailure::Kind::cannotWrite, path, 0);
}

} // namespace csvExport

}  // namespace folianto
