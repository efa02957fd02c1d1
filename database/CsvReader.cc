#include "database/CsvReader.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/TransferMessages.h"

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
    std::size_t line = 1;
    std::size_t rowLine = 1;
};

void onValue(void* bytes, std::size_t size, void* data) {
    auto& rows = *static_cast<Rows*>(data);
    if (rows.count == rows.values.size())
        rows.values.emplace_back();
    rows.values[rows.count++].assign(static_cast<const char*>(bytes), size);
}

void onRowEnd(int, void* data) {
    auto& rows = *static_cast<Rows*>(data);
    (*rows.handler)(rows.values, rows.count, rows.rowLine);
    rows.count = 0;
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

} // namespace

CsvReader::Error::Error(const std::string& name, std::size_t line, const std::string& reason)
    : std::runtime_error(name + ":" + (line > 0 ? std::to_string(line) + ": " : " ") + reason),
      where(line) {}

std::size_t CsvReader::Error::line() const {
    return where;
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

void CsvReader::read(const std::string& name, std::string_view content, const RowHandler& row) {
    if (content.substr(0, byteOrderMark.size()) == byteOrderMark)
        content.remove_prefix(byteOrderMark.size());
    // A NUL byte is what an image, an archive or a text in UTF-16 holds: not a CSV file.
    if (const void* nul = std::memchr(content.data(), '\0', content.size()))
        throw Error(name,
                    lineAt(content, static_cast<std::size_t>(static_cast<const char*>(nul) -
                                                             content.data())),
                    transferMessages::notText);

    csv_parser state{};
    if (csv_init(&state, 0) != 0)
        throw std::bad_alloc();
    std::unique_ptr<csv_parser, ParserFree> parser(&state);
    csv_set_space_func(parser.get(), noBlank);
    csv_set_delim(parser.get(), static_cast<unsigned char>(separatorOf(content)));

    Rows rows;
    rows.handler = &row;
    // Line by line, so that each row knows the line it starts on: libcsv counts no lines.
    for (std::size_t at = 0; at < content.size();) {
        const auto* lineBreak = static_cast<const char*>(
            std::memchr(content.data() + at, '\n', content.size() - at));
        std::size_t end =
            lineBreak ? static_cast<std::size_t>(lineBreak - content.data()) + 1 : content.size();
        // No row begun (libcsv's state ROW_NOT_BEGUN): the next one starts on this line.
        if (parser->pstate == 0)
            rows.rowLine = rows.line;
        if (csv_parse(parser.get(), content.data() + at, end - at, onValue, onRowEnd, &rows) !=
            end - at)
            throw std::bad_alloc(); // the only failure outside strict mode: no memory
        at = end;
        ++rows.line;
    }
    // Strict at the end only: a quoted value still open there is an unterminated quote, while
    // a stray quote inside a value is taken as it stands.
    csv_set_opts(parser.get(), CSV_STRICT | CSV_STRICT_FINI);
    if (csv_fini(parser.get(), onValue, onRowEnd, &rows) != 0) {
        if (csv_error(parser.get()) == CSV_ENOMEM)
            throw std::bad_alloc();
        throw Error(name, rows.rowLine, transferMessages::unterminatedQuote);
    }
}
