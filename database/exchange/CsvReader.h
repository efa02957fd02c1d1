#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folianto {

class ReadProgress;

// Reads the rows of a CSV or TSV file held in memory, as spreadsheets and book programs write
// it (RFC 4180): values in double quotes may hold separators, doubled quotes and line breaks;
// a row ends at CR, LF or CRLF; blank lines are skipped. A UTF-8 byte order mark at the start
// is dropped. The separator is the one of comma, semicolon and tab that the first row holds
// most of outside quotes (a comma when it holds none). Blanks between a separator and an
// opening quote, and between a closing quote and a separator, are skipped, as a file whose
// columns were aligned holds them. Values keep every other byte, blanks included: nothing is
// trimmed and no encoding is assumed.
class CsvReader {
public:
    // Receives each row: its first count values, which it may take over (values past them
    // are left from earlier rows), and its number, from 1 for the header.
    using RowHandler =
        std::function<void(std::vector<std::string>& values, std::size_t count,
                           std::size_t row)>;

    // Hands every row of content, the header first, to row, and returns how many rows it
    // skipped as blank: rows of values that are all empty and unquoted (";;;", a spreadsheet's
    // empty row). Throws TransferFailure, naming the file by name, for what marks a file that
    // is not text (a UTF-16 byte order mark, a NUL byte in the header row or outside quoted
    // values; in a quoted value it is the value's) and for a quoted value that never closes;
    // row may throw as well, and the reading stops there. When progress is given, the reading
    // tells it how far it has come and stops with ReadProgress::Cancelled once it is
    // cancelled.
    static std::size_t read(const std::string& name, std::string_view content,
                            const RowHandler& row, ReadProgress* progress = nullptr);

    // The line that row number row (1 for the header) starts on, past blank lines.
    static std::size_t lineOfRow(std::string_view content, std::size_t row);

    // The line the first row starts on, past blank lines (which hold no row).
    static std::size_t lineOfFirstRow(std::string_view content);

    // The separator of a file that starts with firstLine.
    static char separatorOf(std::string_view firstLine);
};

}  // namespace folianto
