#include "database/exchange/CsvLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string_view>

#include "core/TransferFailure.h"
#include "core/TransferMessages.h"
#include "database/exchange/CsvReader.h"
#include "database/exchange/GoodreadsNote.h"
#include "database/exchange/HtmlText.h"

namespace folianto {

namespace {

// A header name as it is matched: lower case, blanks and single quotes around it left out.
std::string normalised(const std::string& name) {
    std::size_t begin = 0, end = name.size();
    auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\''; };
    while (begin < end && trimmed(name[begin]))
        ++begin;
    while (end > begin && trimmed(name[end - 1]))
        --end;
    std::string result = name.substr(begin, end - begin);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Each line break of a value (CRLF, LF, and a lone CR when crToo) becomes one blank; true
// when there was one.
bool joinLines(std::string& value, bool crToo) {
    if (value.find('\n') == std::string::npos && (!crToo || value.find('\r') == std::string::npos))
        return false;
    std::string joined;
    joined.reserve(value.size());
    bool any = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            continue; // the LF that follows makes the blank
        const bool lineEnd = value[i] == '\n' || (crToo && value[i] == '\r');
        any = any || lineEnd;
        joined += lineEnd ? ' ' : value[i];
    }
    value.swap(joined);
    return any;
}

// A spreadsheet formula that keeps a number as text, ="0451524934", as the number.
std::string unwrapFormula(const std::string& value) {
    if (value.size() >= 3 && value.compare(0, 2, "=\"") == 0 && value.back() == '"')
        return value.substr(2, value.size() - 3);
    return value;
}

// The first name of a list such as "fantasy, favorites" that is not one of skipped.
std::string firstOf(const std::string& list, std::initializer_list<std::string_view> skipped) {
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = std::min(list.find(',', at), list.size());
        std::size_t begin = at;
        while (begin < end && list[begin] == ' ')
            ++begin;
        std::size_t last = end;
        while (last > begin && list[last - 1] == ' ')
            --last;
        std::string_view item(list.data() + begin, last - begin);
        if (!item.empty() && std::find(skipped.begin(), skipped.end(), item) == skipped.end())
            return std::string(item);
        at = end + 1;
    }
    return "";
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The value without blanks at either end: a site's export, or a spreadsheet aligning its
// columns, leaves them there.
void trim(std::string& value) {
    std::size_t end = value.size();
    while (end > 0 && isBlank(value[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlank(value[begin]))
        ++begin;
    value.erase(end);
    value.erase(0, begin);
}

// Each run of blanks inside a name as one blank ("J.M.     Clarke").
void collapseBlanks(std::string& name) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isBlank(name[i]) && kept > 0 && name[kept - 1] == ' ')
            continue;
        name[kept++] = isBlank(name[i]) ? ' ' : name[i];
    }
    name.resize(kept);
}

// An ISBN as the sites write it: 10 or 13 digits, the last of ten maybe an X, with or without
// hyphens; a StoryGraph export holds an id of its own where a book has none.
bool isIsbn(const std::string& value) {
    std::size_t digits = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if ((c == 'X' || c == 'x') && i + 1 == value.size() && digits == 9)
            ++digits;
        else if (c != '-' || i == 0)
            return false;
    }
    return digits == 10 || digits == 13;
}

// A number such as Calibre's series index "1.0" without the zeros after its point.
std::string withoutTrailingZeros(std::string number) {
    const std::size_t point = number.find('.');
    if (point == std::string::npos ||
        number.find_first_not_of("0123456789", point + 1) != std::string::npos)
        return number;
    std::size_t end = number.size();
    while (end > point + 1 && number[end - 1] == '0')
        --end;
    number.erase(end == point + 1 ? point : end);
    return number;
}

void appendPart(std::string& note, const std::string& start, const std::string& value) {
    if (value.empty())
        return;
    if (!note.empty())
        note += ", ";
    note += start;
    note += value;
}

// A rating as the sites write it, "4.5 stars"; none for an empty one or Goodreads' 0, the
// rating of a book not rated.
std::string starsOf(const std::string& number) {
    return number.empty() || number == "0" ? std::string() : number + " stars";
}

} // namespace

class CsvLayout::Row {
public:
    Row(const std::size_t* columns, std::string* values, std::size_t count, std::size_t& joined)
        : columns(columns), values(values), count(count), joined(joined) {}

    // The value, its line breaks blanks, without the blanks at its ends.
    std::string value(Part part) const {
        const std::size_t column = columns[part];
        if (column == absent || column >= count)
            return std::string();
        std::string text = values[column];
        if (joinLines(text, true))
            ++joined;
        trim(text);
        return text;
    }
    // A name, each run of blanks in it as one.
    std::string name(Part part) const {
        std::string text = value(part);
        collapseBlanks(text);
        return text;
    }
    // A value that the site writes in HTML, as plain text.
    std::string plain(Part part) const {
        return htmlText::plain(value(part));
    }
    std::string stars(Part part) const {
        return starsOf(value(part));
    }

private:
    const std::size_t* columns;
    std::string* values;
    std::size_t count;
    std::size_t& joined;
};

class CsvLayout::ExportRow {
public:
    ExportRow(const std::vector<const char*>& columns, const ExportValue& take)
        : columns(columns), take(take) {}

    // The value of the column of that name, one after those put before it; quoted even when
    // empty when always. The name is mostly the description's own literal: its address is
    // compared first.
    void put(const char* column, const std::string& text, bool always) {
        while (next < columns.size() && column != columns[next] &&
               std::strcmp(column, columns[next]) != 0)
            ++next;
        if (next == columns.size())
            throw std::invalid_argument("no export column " + std::string(column) +
                                        " after the ones put");
        take(next++, text, always);
    }

private:
    const std::vector<const char*>& columns;
    const ExportValue& take;
    std::size_t next = 0;
};

namespace {

// How a layout takes a row's values: a site's made into a genre and a note, named columns
// taken over trimmed, Folianto's own byte for byte.
enum class Values { site, named, own };

} // namespace

struct CsvLayout::Description {
    const char* name;
    // The characteristic columns and their weights: a file's score is the sum of the weights
    // of the columns its header names.
    std::vector<std::pair<const char*, int>> marks;
    // The least score that tells the layout.
    int least;
    // The columns that give each part, the first of the names that the header holds.
    std::vector<std::pair<Part, std::vector<const char*>>> columns;
    Values values;
    // The genre and the note of a site's row.
    void (*make)(const Row& row, std::string& genre, std::string& note);
    // How an export writes the layout; none for a layout that it does not write.
    struct Export {
        // The name --format gives it.
        const char* format;
        // The header's names, as written.
        std::vector<const char*> columns;
        // Puts a book's values into its row, in the header's order.
        void (*row)(const Book& book, ExportRow& row);
    } exported;
};

namespace {

using Row = CsvLayout::Row;

void goodreadsNote(const Row& row, std::string& genre, std::string& note) {
    const std::string shelf = row.value(CsvLayout::status);
    genre = firstOf(row.value(CsvLayout::shelves), {"read", "to-read", "currently-reading", shelf});
    std::string number = unwrapFormula(row.value(CsvLayout::isbn13));
    appendPart(note, "ISBN ", number.empty() ? unwrapFormula(row.value(CsvLayout::isbn)) : number);
    std::string published = row.value(CsvLayout::originalYear);
    appendPart(note, "", published.empty() ? row.value(CsvLayout::year) : published);
    appendPart(note, "", shelf == "read" ? std::string() : shelf);
    appendPart(note, "read ", row.value(CsvLayout::dateRead));
    appendPart(note, "", row.stars(CsvLayout::rating));
    appendPart(note, "", row.plain(CsvLayout::review));
    appendPart(note, "private notes: ", row.plain(CsvLayout::privateNotes));
}

void storyGraphNote(const Row& row, std::string& genre, std::string& note) {
    genre = firstOf(row.value(CsvLayout::shelves), {});
    if (genre.empty())
        genre = firstOf(row.value(CsvLayout::moods), {});
    std::string number = row.value(CsvLayout::isbn);
    appendPart(note, "ISBN ", isIsbn(number) ? number : std::string());
    std::string reading = row.value(CsvLayout::status);
    appendPart(note, "", reading == "read" ? std::string() : reading);
    appendPart(note, "read ", row.value(CsvLayout::dateRead));
    appendPart(note, "", row.stars(CsvLayout::rating));
    appendPart(note, "", row.plain(CsvLayout::review));
}

void hardcoverNote(const Row& row, std::string& genre, std::string& note) {
    genre = firstOf(row.value(CsvLayout::shelves), {});
    if (genre.empty())
        genre = firstOf(row.value(CsvLayout::moods), {});
    std::string number = row.value(CsvLayout::isbn13);
    appendPart(note, "ISBN ", number.empty() ? row.value(CsvLayout::isbn) : number);
    std::string reading = row.value(CsvLayout::status);
    appendPart(note, "", reading == "Read" ? std::string() : reading);
    appendPart(note, "read ", row.value(CsvLayout::dateRead));
    appendPart(note, "", row.stars(CsvLayout::rating));
    appendPart(note, "", row.plain(CsvLayout::review));
}

void bookWyrmNote(const Row& row, std::string& genre, std::string& note) {
    // Its shelf is read, to-read, reading, stopped-reading or one of the reader's own.
    const std::string identifier = row.value(CsvLayout::shelves);
    const bool reading =
        identifier == "to-read" || identifier == "reading" || identifier == "stopped-reading";
    if (!reading && identifier != "read")
        genre = row.value(CsvLayout::shelfName);
    std::string number = row.value(CsvLayout::isbn13);
    appendPart(note, "ISBN ", number.empty() ? row.value(CsvLayout::isbn) : number);
    appendPart(note, "", reading ? row.value(CsvLayout::shelfName) : std::string());
    appendPart(note, "read ", row.value(CsvLayout::dateRead));
    appendPart(note, "", row.stars(CsvLayout::rating));
    appendPart(note, "", row.value(CsvLayout::reviewName));
    appendPart(note, "", row.plain(CsvLayout::review));
}

void calibreNote(const Row& row, std::string& genre, std::string& note) {
    genre = firstOf(row.value(CsvLayout::shelves), {});
    appendPart(note, "ISBN ", row.value(CsvLayout::isbn));
    appendPart(note, "", row.value(CsvLayout::publisher));
    std::string published = row.value(CsvLayout::date);
    published = published.substr(0, published.find('T'));
    // Calibre's date for a book that has none.
    appendPart(note, "", published == "0101-01-01" ? std::string() : published);
    std::string inSeries = row.value(CsvLayout::series);
    if (!inSeries.empty()) {
        const std::string index = withoutTrailingZeros(row.value(CsvLayout::seriesIndex));
        appendPart(note, "series ", index.empty() ? inSeries : inSeries + " " + index);
    }
    appendPart(note, "", row.plain(CsvLayout::comments));
}

void libraryThingNote(const Row& row, std::string& genre, std::string& note) {
    genre = firstOf(row.value(CsvLayout::shelves), {});
    std::string number = row.value(CsvLayout::isbn);
    if (number.size() >= 2 && number.front() == '[' && number.back() == ']')
        number = number.substr(1, number.size() - 2);
    appendPart(note, "ISBN ", number);
    appendPart(note, "", row.value(CsvLayout::date));
    appendPart(note, "", row.plain(CsvLayout::review));
    appendPart(note, "", row.plain(CsvLayout::comments));
}

// Folianto's own export: the four parts byte for byte, each in quotes.
void foliantoRow(const Book& book, CsvLayout::ExportRow& row) {
    const auto& keys = Book::keys();
    row.put("title", book.at(keys[Book::title]), true);
    row.put("author", book.at(keys[Book::author]), true);
    row.put("genre", book.at(keys[Book::genre]), true);
    row.put("misc", book.at(keys[Book::note]), true);
}

// The columns that a Goodreads export always quotes are quoted even when empty, ISBN and
// ISBN13 as its spreadsheet formulas ="...".
void goodreadsRow(const Book& book, CsvLayout::ExportRow& row) {
    const auto& keys = Book::keys();
    const GoodreadsNote note(book.at(keys[Book::note]));
    row.put("Book Id", "", true);
    row.put("Title", book.at(keys[Book::title]), true);
    row.put("Author", book.at(keys[Book::author]), true);
    if (!note.isbn.empty())
        row.put(note.isbn.size() == 13 ? "ISBN13" : "ISBN", "=\"" + note.isbn + "\"", true);
    row.put("My Rating", note.rating, false);
    row.put("Original Publication Year", note.year, false);
    row.put("Date Read", note.dateRead, false);
    row.put("Bookshelves", book.at(keys[Book::genre]), true);
    row.put("Exclusive Shelf", note.shelf, false);
    row.put("My Review", note.review, true);
    row.put("Private Notes", note.privateNotes, false);
}

using P = CsvLayout::Part;

// The layouts, a description each. A new site, or a new vintage of a site's export, is a
// change here: its characteristic columns with their weights, where its parts stand, its note,
// and for a layout that an export writes, its name, its header and its rows.
const std::vector<CsvLayout::Description>& descriptions() {
    static const std::vector<CsvLayout::Description> layouts = {
        {transferMessages::goodreadsLayout,
         {{"book id", 3},
          {"author l-f", 3},
          {"additional authors", 2},
          {"my rating", 2},
          {"average rating", 2},
          {"exclusive shelf", 3},
          {"bookshelves", 2},
          {"bookshelves with positions", 3},
          {"my review", 2},
          {"spoiler", 2},
          {"private notes", 1},
          {"owned copies", 2},
          {"original publication year", 2},
          {"year published", 1},
          {"read count", 1},
          {"date read", 1},
          {"binding", 1},
          {"author", 1}},
         6,
         {{P::title, {"title"}},
          {P::author, {"author"}},
          {P::shelves, {"bookshelves"}},
          {P::isbn13, {"isbn13"}},
          {P::isbn, {"isbn"}},
          {P::originalYear, {"original publication year"}},
          {P::year, {"year published"}},
          {P::status, {"exclusive shelf"}},
          {P::dateRead, {"date read"}},
          {P::rating, {"my rating"}},
          {P::review, {"my review"}},
          {P::privateNotes, {"private notes"}}},
         Values::site,
         goodreadsNote,
         {"goodreads",
          {"Book Id",
           "Title",
           "Author",
           "Author l-f",
           "Additional Authors",
           "ISBN",
           "ISBN13",
           "My Rating",
           "Average Rating",
           "Publisher",
           "Binding",
           "Number of Pages",
           "Year Published",
           "Original Publication Year",
           "Date Read",
           "Date Added",
           "Bookshelves",
           "Bookshelves with positions",
           "Exclusive Shelf",
           "My Review",
           "Spoiler",
           "Private Notes",
           "Read Count",
           "Owned Copies"},
          goodreadsRow}},
        // The export of 2021 names ISBN what the later ones name ISBN/UID.
        {transferMessages::storyGraphLayout,
         {{"isbn/uid", 4},
          {"read status", 3},
          {"star rating", 3},
          {"last date read", 3},
          {"dates read", 3},
          {"moods", 3},
          {"pace", 3},
          {"character- or plot-driven?", 3},
          {"strong character development?", 2},
          {"loveable characters?", 2},
          {"diverse characters?", 2},
          {"flawed characters?", 2},
          {"content warnings", 2},
          {"content warning description", 2},
          {"owned?", 3},
          {"contributors", 2},
          {"format", 1},
          {"authors", 1},
          {"read count", 1},
          {"date added", 1},
          {"tags", 1},
          {"review", 1}},
         6,
         {{P::title, {"title"}},
          {P::author, {"authors"}},
          {P::shelves, {"tags"}},
          {P::moods, {"moods"}},
          {P::isbn, {"isbn/uid", "isbn"}},
          {P::status, {"read status"}},
          {P::dateRead, {"last date read"}},
          {P::rating, {"star rating"}},
          {P::review, {"review"}}},
         Values::site,
         storyGraphNote,
         {}},
        {transferMessages::hardcoverLayout,
         {{"hardcover book id", 6},
          {"hardcover edition id", 6},
          {"date finished", 2},
          {"date started", 1},
          {"isbn 13", 2},
          {"isbn 10", 2},
          {"review contains spoilers", 3},
          {"sponsored review", 3},
          {"review slate", 3},
          {"privacy", 2},
          {"review url", 2},
          {"review media url", 2},
          {"compilation", 2},
          {"duration in seconds", 2},
          {"genres", 2},
          {"moods", 1},
          {"status", 1},
          {"country code", 1},
          {"language code", 1}},
         6,
         {{P::title, {"title"}},
          {P::author, {"author"}},
          {P::shelves, {"genres"}},
          {P::moods, {"tags"}},
          {P::isbn13, {"isbn 13"}},
          {P::isbn, {"isbn 10"}},
          {P::status, {"status"}},
          {P::dateRead, {"date finished"}},
          {P::rating, {"rating"}},
          {P::review, {"review"}}},
         Values::site,
         hardcoverNote,
         {}},
        {transferMessages::bookWyrmLayout,
         {{"author_text", 5},      {"remote_id", 3},
          {"openlibrary_key", 2},  {"inventaire_id", 3},
          {"librarything_key", 2}, {"goodreads_key", 2},
          {"bnf_id", 2},           {"isbn_10", 2},
          {"isbn_13", 2},          {"oclc_number", 2},
          {"start_date", 1},       {"finish_date", 2},
          {"stopped_date", 2},     {"review_name", 2},
          {"review_cw", 2},        {"review_content", 2},
          {"review_published", 2}, {"shelf_name", 2},
          {"shelf_date", 2},       {"shelf", 1}},
         5,
         {{P::title, {"title"}},
          {P::author, {"author_text"}},
          {P::shelves, {"shelf"}},
          {P::shelfName, {"shelf_name"}},
          {P::isbn13, {"isbn_13"}},
          {P::isbn, {"isbn_10"}},
          {P::dateRead, {"finish_date"}},
          {P::rating, {"rating"}},
          {P::reviewName, {"review_name"}},
          {P::review, {"review_content"}}},
         Values::site,
         bookWyrmNote,
         {}},
        // A column named author says that authors is not Calibre's.
        {transferMessages::calibreLayout,
         {{"authors", 2},
          {"author_sort", 3},
          {"title_sort", 3},
          {"uuid", 3},
          {"pubdate", 3},
          {"comments", 2},
          {"tags", 2},
          {"series_index", 3},
          {"timestamp", 2},
          {"formats", 2},
          {"library_name", 3},
          {"identifiers", 2},
          {"languages", 1},
          {"cover", 1},
          {"author", -4}},
         4,
         {{P::title, {"title"}},
          {P::author, {"authors"}},
          {P::shelves, {"tags"}},
          {P::isbn, {"isbn"}},
          {P::publisher, {"publisher"}},
          {P::date, {"pubdate"}},
          {P::series, {"series"}},
          {P::seriesIndex, {"series_index"}},
          {P::comments, {"comments"}}},
         Values::site,
         calibreNote,
         {}},
        {transferMessages::libraryThingLayout,
         {{"primary author", 5},
          {"author (last, first)", 5},
          {"author (first, last)", 5},
          {"primary author role", 3},
          {"secondary author", 2},
          {"secondary author roles", 2},
          {"sort character", 3},
          {"publication", 2},
          {"collections", 2},
          {"isbns", 3},
          {"lcc", 2},
          {"ddc", 2},
          {"date entered", 2},
          {"date acquired", 2},
          {"lending patron", 3},
          {"work id", 2},
          {"media", 1},
          {"comment", 1},
          {"review", 1},
          {"tags", 1},
          {"book id", 1}},
         5,
         {{P::title, {"title"}},
          {P::author, {"primary author", "author (first, last)", "author (last, first)"}},
          {P::shelves, {"tags"}},
          {P::isbn, {"isbn"}},
          {P::date, {"date"}},
          {P::review, {"review"}},
          {P::comments, {"comment", "comments"}}},
         Values::site,
         libraryThingNote,
         {}},
        // Told by its header as Folianto writes it, not by a score.
        {transferMessages::namedLayout,
         {},
         0,
         {{P::title, {"title"}},
          {P::author, {"author"}},
          {P::genre, {"genre"}},
          {P::note, {"misc"}}},
         Values::own,
         nullptr,
         {"folianto", {"title", "author", "genre", "misc"}, foliantoRow}},
        {transferMessages::namedLayout,
         {},
         0,
         {{P::title, {"title", "book"}},
          {P::author, {"author", "authors"}},
          {P::genre, {"genre"}},
          {P::note, {"misc", "notes", "note"}}},
         Values::named,
         nullptr,
         {}},
    };
    return layouts;
}

// Whether the header is the one that own's export writes, byte for byte.
bool isOwnHeader(const std::vector<std::string>& header, std::size_t count,
                 const CsvLayout::Description& own) {
    const auto& names = own.exported.columns;
    return count == names.size() && std::equal(names.begin(), names.end(), header.begin());
}

// The description that an export named format writes; none for a name no layout has.
const CsvLayout::Description* exportedAs(const std::string& format) {
    for (const CsvLayout::Description& layout : descriptions())
        if (layout.exported.format && format == layout.exported.format)
            return &layout;
    return nullptr;
}

} // namespace

CsvLayout::CsvLayout(const std::vector<std::string>& header, std::size_t count,
                     const std::string& name, std::size_t line) {
    std::map<std::string, std::size_t> named;
    for (std::size_t i = 0; i < count; ++i)
        named.emplace(normalised(header[i]), i); // the first of two columns of one name
    const auto& layouts = descriptions();
    // The site's layout that the header fits best, else Folianto's own or named columns.
    description = nullptr;
    int best = 0;
    for (const Description& layout : layouts) {
        if (layout.values != Values::site)
            continue;
        int score = 0;
        for (const auto& [column, weight] : layout.marks)
            score += named.count(column) != 0 ? weight : 0;
        if (score >= layout.least && score > best) {
            best = score;
            description = &layout;
        }
    }
    if (!description) {
        for (const Description& layout : layouts)
            if (layout.values == Values::own && isOwnHeader(header, count, layout))
                description = &layout;
        for (const Description& layout : layouts)
            if (!description && layout.values == Values::named)
                description = &layout;
    }
    std::fill(std::begin(columns), std::end(columns), absent);
    for (const auto& [part, names] : description->columns)
        for (const char* column : names) {
            const auto found = named.find(column);
            if (found != named.end()) {
                columns[part] = found->second;
                break;
            }
        }
    if (columns[title] == absent)
        throw TransferFailure(TransferFailure::Kind::noTitleColumn, name, line);
    headerCount = count;
}

CsvLayout::CsvLayout(const Description& description) : description(&description) {
    std::fill(std::begin(columns), std::end(columns), absent);
}

CsvLayout CsvLayout::exported(const std::string& format) {
    const Description* layout = exportedAs(format);
    if (!layout)
        throw std::invalid_argument("no layout is exported as " + format);
    return CsvLayout(*layout);
}

bool CsvLayout::isExported(const std::string& format) {
    return exportedAs(format) != nullptr;
}

std::string CsvLayout::exportHeader() const {
    std::string header;
    const auto& names = description->exported.columns;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            header += ',';
        header += names[i];
    }
    return header;
}

std::size_t CsvLayout::exportColumns() const {
    return description->exported.columns.size();
}

void CsvLayout::exportRow(const Book& book, const ExportValue& put) const {
    ExportRow row(description->exported.columns, put);
    description->exported.row(book, row);
}

std::size_t CsvLayout::fixedCount() const {
    return description->values == Values::site ? headerCount : 0;
}

const char* CsvLayout::name() const {
    return description->name;
}

Book CsvLayout::bookOf(std::string* values, std::size_t count, std::size_t& joined) const {
    if (description->values != Values::site) {
        // Each column is taken over whole: a row holds each name once (the first of two
        // columns of one name is the one taken). Folianto's own export keeps every byte; a
        // spreadsheet's blanks around a value, and its lone CRs, are no part of it.
        const bool own = description->values == Values::own;
        std::array<std::string, 4> taken;
        const Part order[] = {title, author, genre, note};
        for (std::size_t i = 0; i < taken.size(); ++i) {
            std::size_t column = columns[order[i]];
            if (column == absent || column >= count)
                continue;
            taken[i] = std::move(values[column]);
            if (joinLines(taken[i], !own))
                ++joined;
            if (!own)
                trim(taken[i]);
        }
        return Book(std::move(taken[0]), std::move(taken[1]), std::move(taken[2]),
                    std::move(taken[3]));
    }
    const Row row(columns, values, count, joined);
    std::string genre, note;
    description->make(row, genre, note);
    return Book(row.name(title), row.name(author), genre, note);
}

}  // namespace folianto
