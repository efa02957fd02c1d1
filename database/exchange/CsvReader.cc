#include "database/exchange/CsvReader.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "core/ReadProgress.h"
#include "core/TransferFailure.h"

namespace folianto {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// libcsv trims blanks and tabs around unquoted values unless told that no byte is a blank.
int noBlank(unsigned char) {
    return 0;
}

// The state the parser's callbacks share; libcsv hands it back as an untyped pointer.
struct Rows {
    const CsvReader::RowHandler* handler;
    std::vector<std::string> values;
    std::size_t count = 0;
    std::size_t rows = 0;
    // Whether the row being read holds a value that is quoted or not empty, and how many rows
    // held neither (";;;"), which are skipped.
    bool filled = false;
    std::size_t blank = 0;
    // What the handler threw: it may not cross libcsv's C frames, so it waits here until the
    // parse returns, and the rows after it are not handed on.
    std::exception_ptr failure;
};

void onValue(void* bytes, std::size_t size, void* data) {
    auto& rows = *static_cast<Rows*>(data);
    if (rows.failure)
        return;
    try {
        if (rows.count == rows.values.size())
            rows.values.emplace_back();
        // An empty value that was not quoted comes as a null pointer (CSV_EMPTY_IS_NULL).
        if (bytes)
            rows.values[rows.count++].assign(static_cast<const char*>(bytes), size);
        else
            rows.values[rows.count++].clear();
        rows.filled = rows.filled || bytes != nullptr;
    } catch (...) {
        rows.failure = std::current_exception();
    }
}

void onRowEnd(int, void* data) {
    auto& rows = *static_cast<Rows*>(data);
    std::size_t count = rows.count;
    rows.count = 0;
    const bool filled = rows.filled;
    rows.filled = false;
    if (rows.failure)
        return;
    if (!filled) {
        ++rows.blank;
        return;
    }
    try {
        (*rows.handler)(rows.values, count, ++rows.rows);
    } catch (...) {
        rows.failure = std::current_exception();
    }
}

struct ParserFree {
    void operator()(csv_parser* parser) const {
        csv_free(parser);
    }
};

std::size_t lineAt(std::string_view content, std::size_t offset) {
    return 1 + static_cast<std::size_t>(
                   std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(offset),
                              '\n'));
}

// Ends the parse: strict at the end only, so that a quoted value still open there is an
// unterminated quote, while a stray quote inside a value is taken as it stands. False for an
// unterminated quote.
bool finished(csv_parser& parser, Rows& rows) {
    csv_set_opts(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL);
    if (csv_fini(&parser, onValue, onRowEnd, &rows) == 0)
        return true;
    if (csv_error(&parser) == CSV_ENOMEM)
        throw std::bad_alloc();
    return false;
}

void ignoreRow(std::vector<std::string>&, std::size_t, std::size_t) {}

// The line on which a row starts: the content parsed again a line at a time, the row's start
// noted whenever no row is begun, until row rows have ended (all of them for a row that a quote
// left open at the end).
std::size_t lineOfRowStart(std::string_view content, char separator, std::size_t row) {
    csv_parser state{};
    if (csv_init(&state, 0) != 0)
        throw std::bad_alloc();
    std::unique_ptr<csv_parser, ParserFree> parser(&state);
    csv_set_space_func(parser.get(), noBlank);
    csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
    const CsvReader::RowHandler ignore = ignoreRow;
    Rows rows;
    rows.handler = &ignore;
    std::size_t line = 1, rowLine = 1;
    for (std::size_t at = 0; at < content.size(); ++line) {
        const auto* lineBreak = static_cast<const char*>(
            std::memchr(content.data() + at, '\n', content.size() - at));
        std::size_t end =
            lineBreak ? static_cast<std::size_t>(lineBreak - content.data()) + 1 : content.size();
        // No row begun (libcsv's state ROW_NOT_BEGUN): the next one starts on this line.
        if (parser->pstate == 0) {
            if (rows.rows >= row)
                break;
            rowLine = line;
        }
        csv_parse(parser.get(), content.data() + at, end - at, onValue, onRowEnd, &rows);
        at = end;
    }
    return rowLine;
}

bool isBlank(char c, char separator) {
    return (c == ' ' || c == '\t') && c != separator;
}

// The content without the blanks outside quotes that stand between a separator (or a row's
// start) and an opening quote, or between a closing quote and a separator (or a row's end), as
// a spreadsheet or an editor aligning the columns writes them: libcsv, told that no byte is a
// blank, would take such a quote as part of an unquoted value. Every other byte stays, so that
// the lines stay where they were. The scan follows libcsv's states: a quote opens a value only
// at its start, and inside quotes a quote ends the value only before a separator or a line end
// (any other quote is taken as it stands).
// When marking is given, the same walk finds the first NUL byte that marks content as no text:
// in the header row, or in a value that is not quoted (a NUL byte in a quoted value of a later
// row is a value's byte, as an export writes it); its offset in content, npos when none.
// The content itself when there is nothing to leave out; otherwise its copy, in storage.
std::string_view withoutBlanksAroundQuotes(std::string_view content, char separator,
                                           std::string& storage,
                                           std::size_t* marking = nullptr) {
    enum class State { valueStart, unquoted, quoted } state = State::valueStart;
    bool copied = false;
    std::size_t kept = 0; // the end of what storage holds of content, when copied
    bool header = true;   // in the header row, blank lines before it aside
    if (marking)
        *marking = std::string_view::npos;
    auto leaveOut = [&](std::size_t begin, std::size_t end) {
        if (!copied) {
            storage.clear();
            storage.reserve(content.size());
            copied = true;
        }
        storage.append(content.data() + kept, begin - kept);
        kept = end;
    };
    auto blanksEnd = [&](std::size_t at) {
        while (at < content.size() && isBlank(content[at], separator))
            ++at;
        return at;
    };
    // Outside quotes: a NUL byte marks the content, a line break that ends a row ends the
    // header.
    auto outside = [&](std::size_t at) {
        if (!marking)
            return;
        const char c = content[at];
        if (c == '\0' && *marking == std::string_view::npos)
            *marking = at;
        else if ((c == '\n' || c == '\r') && at > 0 && content[at - 1] != '\n' &&
                 content[at - 1] != '\r')
            header = false;
    };
    const std::size_t size = content.size();
    for (std::size_t at = 0; at < size;) {
        const char c = content[at];
        switch (state) {
        case State::valueStart:
            if (c == '"') {
                state = State::quoted;
                ++at;
            } else if (isBlank(c, separator)) {
                const std::size_t end = blanksEnd(at);
                if (end < size && content[end] == '"')
                    leaveOut(at, end);
                else
                    state = State::unquoted;
                at = end;
            } else {
                outside(at);
                if (c != separator && c != '\r' && c != '\n')
                    state = State::unquoted;
                ++at;
            }
            break;
        case State::unquoted:
            outside(at);
            if (c == separator || c == '\r' || c == '\n')
                state = State::valueStart;
            ++at;
            break;
        case State::quoted:
            if (c != '"') {
                // The value's bytes up to its next quote, at once.
                const void* quote = std::memchr(content.data() + at, '"', size - at);
                const std::size_t next =
                    quote ? static_cast<std::size_t>(static_cast<const char*>(quote) -
                                                     content.data())
                          : size;
                if (marking && header && *marking == std::string_view::npos)
                    if (const void* nul = std::memchr(content.data() + at, '\0', next - at))
                        *marking = static_cast<std::size_t>(static_cast<const char*>(nul) -
                                                            content.data());
                at = next;
            } else if (at + 1 < size && content[at + 1] == '"') {
                at += 2; // a quote doubled
            } else {
                const std::size_t end = blanksEnd(at + 1);
                if (end == size || content[end] == separator || content[end] == '\r' ||
                    content[end] == '\n') {
                    if (end > at + 1)
                        leaveOut(at + 1, end);
                    state = State::valueStart;
                    at = end;
                } else {
                    ++at; // libcsv keeps the quote in the value, which stays quoted
                }
            }
            break;
        }
    }
    if (!copied)
        return content;
    storage.append(content.data() + kept, size - kept);
    return storage;
}

std::string_view withoutMark(std::string_view content) {
    if (content.substr(0, byteOrderMark.size()) == byteOrderMark)
        content.remove_prefix(byteOrderMark.size());
    return content;
}

} // namespace

std::size_t CsvReader::lineOfFirstRow(std::string_view content) {
    content = withoutMark(content);
    std::size_t line = 1;
    for (char c : content) {
        if (c == '\n')
            ++line;
        else if (c != '\r')
            break;
    }
    return line;
}

char CsvReader::separatorOf(std::string_view firstLine) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : firstLine) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted)
            break;
        else if (!quoted)
            commas += c == ',', semicolons += c == ';', tabs += c == '\t';
    }
    if (tabs > commas && tabs >= semicolons)
        return '\t';
    if (semicolons > commas)
        return ';';
    return ',';
}

std::size_t CsvReader::lineOfRow(std::string_view content, std::size_t row) {
    content = withoutMark(content);
    const char separator = separatorOf(content);
    std::string storage;
    return lineOfRowStart(withoutBlanksAroundQuotes(content, separator, storage), separator, row);
}

std::size_t CsvReader::read(const std::string& name, std::string_view content,
                           const RowHandler& row, ReadProgress* progress) {
    content = withoutMark(content);
    // What an image, an archive or a text in UTF-16 holds: a UTF-16 byte order mark, NUL
    // bytes in the header row or between the values. Not a CSV file.
    if (content.substr(0, 2) == "\xFF\xFE" || content.substr(0, 2) == "\xFE\xFF")
        throw TransferFailure(TransferFailure::Kind::notText, name, 1);

    csv_parser state{};
    if (csv_init(&state, CSV_EMPTY_IS_NULL) != 0)
        throw std::bad_alloc();
    std::unique_ptr<csv_parser, ParserFree> parser(&state);
    csv_set_space_func(parser.get(), noBlank);
    const char separator = separatorOf(content);
    csv_set_delim(parser.get(), static_cast<unsigned char>(separator));
    std::string storage;
    // Most files hold no NUL byte at all: those need no look for one that marks them.
    const bool holdsNul = std::memchr(content.data(), '\0', content.size()) != nullptr;
    std::size_t nul = std::string_view::npos;
    const std::string_view file = content;
    content = withoutBlanksAroundQuotes(content, separator, storage, holdsNul ? &nul : nullptr);
    // The lines stay where they were: the file's line of the byte is the rows' line.
    if (nul != std::string_view::npos)
        throw TransferFailure(TransferFailure::Kind::notText, name, lineAt(file, nul));

    // The whole file in one pass, a megabyte at a time between the looks at progress. libcsv
    // counts no lines: only when a quoted value never closes does a second pass, line by
    // line, find the line its row starts on.
    Rows rows;
    rows.handler = &row;
    constexpr std::size_t piece = std::size_t(1) << 20;
    for (std::size_t at = 0; at < content.size() && !rows.failure;) {
        if (progress) {
            progress->check();
            progress->reached(at, content.size());
        }
        const std::size_t size = std::min(piece, content.size() - at);
        if (csv_parse(parser.get(), content.data() + at, size, onValue, onRowEnd, &rows) != size)
            throw std::bad_alloc(); // the only failure outside strict mode: no memory
        at += size;
    }
    if (progress)
        progress->reached(content.size(), content.size());
    bool closed = finished(*parser, rows);
    if (rows.failure)
        std::rethrow_exception(rows.failure);
    if (!closed)
        throw TransferFailure(TransferFailure::Kind::unterminatedQuote, name,
                              lineOfRowStart(content, separator, static_cast<std::size_t>(-1)));
    return rows.blank;
}

}  // namespace folianto
