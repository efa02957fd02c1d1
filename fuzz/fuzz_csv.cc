// Fuzz target of the CSV and TSV import's reader, its layouts and the export's writer, in
// memory.
//
// Any bytes are read as a file to import. A refusal must be one of the reader's: a NUL byte
// only when the bytes (after a byte order mark) hold one, on the line of the first or a later
// one, or a UTF-16 byte order mark, on the first line;
// a quoted value never closed, on a line of the file; no header row, or one without a title
// column; a site's row of more or fewer values than its header names, on a line of the file. A file taken must give books whose values hold no line break, one for each row less
// the rows that repeated a title. Those books are then exported and the export imported
// again: it must give the same books, value for value, with nothing joined or repeated.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/TransferFailure.h"
#include "database/exchange/CsvExport.h"
#include "database/exchange/CsvImport.h"
#include "fuzz/FuzzSupport.h"

namespace folianto {

namespace {

std::size_t lines(const std::string& text) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool sameBooks(const BookSet& a, const BookSet& b) {
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        for (const auto& key : Book::keys())
            if (i->at(key) != j->at(key))
                return false;
    return true;
}

// Whether the bytes, after a UTF-8 byte order mark, start with a UTF-16 one.
bool utf16Marked(const std::string& content) {
    const std::size_t from = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    return content.compare(from, 2, "\xFF\xFE") == 0 || content.compare(from, 2, "\xFE\xFF") == 0;
}

void checkRefusal(const std::string& content, const TransferFailure& error) {
    std::string text = error.what();
    std::string body = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? content.substr(3) : content;
    std::size_t nul = body.find('\0');
    const bool utf16 = utf16Marked(content);
    using Kind = TransferFailure::Kind;
    const bool notText = error.kind() == Kind::notText;
    if (utf16 && !(notText && error.line() == 1))
        fuzz::finding("a UTF-16 byte order mark not refused as such: " + text);
    if (notText && !utf16 && nul == std::string::npos)
        fuzz::finding("a NUL byte refusal for bytes without one: " + text);
    // The NUL byte refused is the first that lies in the header row or outside quotes: the
    // first of the file, or one after it.
    if (notText && !utf16 && error.line() < lines(body.substr(0, nul)))
        fuzz::finding("the NUL byte refused on a line before the first: " + text);
    const bool known = notText || error.kind() == Kind::unterminatedQuote ||
                       error.kind() == Kind::noTitleColumn || error.kind() == Kind::noHeader ||
                       error.kind() == Kind::valueCount;
    if (!known)
        fuzz::finding("an unknown refusal: " + text);
    if (error.line() < 1 || error.line() > lines(body))
        fuzz::finding("a refusal on a line the file does not have: " + text);
    if (text.compare(0, 7, "in.csv:") != 0)
        fuzz::finding("a refusal that does not name the file: " + text);
}

} // namespace

}  // namespace folianto

using namespace folianto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    try {
        const ImportedBooks file = csvImport::read("in.csv", content);
        if (utf16Marked(content))
            fuzz::finding("a file that starts with a UTF-16 byte order mark was taken");
        if (file.books.size() + file.repeated != file.rows)
            fuzz::finding("books and repeated rows do not add up to the rows");
        for (const Book& book : file.books)
            for (const auto& key : Book::keys())
                if (book.at(key).find('\n') != std::string::npos)
                    fuzz::finding("a value with a line break was taken: " + book.at(key));
        std::ostringstream out;
        csvExport::write(file.books, "folianto", out);
        const ImportedBooks back = csvImport::read("export.csv", out.str());
        if (back.joined != 0 || back.repeated != 0 ||
            std::strcmp(back.layout, "named columns") != 0)
            fuzz::finding("the export read back joined, repeated or changed its layout");
        if (!sameBooks(file.books, back.books))
            fuzz::finding("the export read back gives other books");
    } catch (const TransferFailure& error) {
        checkRefusal(content, error);
    }
    return 0;
}
