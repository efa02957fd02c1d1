/*
 * Recognises the kind of table from its column names and turns each row into a book. The
 * constructor matches the normalised header names, settles the kind and records in columns where
 * each part lies; a header without a title column is refused there. bookOf then reads every row
 * through those positions: the named layout hands its four values over as they are, while the
 * others pick one genre from a list and gather further details into the note.
 */
#include "database/CsvLayout.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <string_view>

#include "core/TransferMessages.h"
#include "database/CsvReader.h"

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
    // Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 name stay intact.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Each line break (CRLF or LF) of a value becomes one blank; true when there was one.
bool joinLines(std::string& value) {
    // Most values end here without a copy. A CR with no LF after it is not a line break and is
    // kept.
    if (value.find('\n') == std::string::npos)
        return false;
    std::string joined;
    joined.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            continue; // the LF that follows makes the blank
        joined += value[i] == '\n' ? ' ' : value[i];
    }
    value.swap(joined);
    return true;
}

// A spreadsheet formula that keeps a number as text, ="0451524934", as the number.
std::string unwrapFormula(const std::string& value) {
    // Three characters at least, so that the opening quote of =" is not taken for the closing one
    // as well. The text ="" gives an empty string, which lets bookOf fall back from one ISBN
    // column to the other.
    if (value.size() >= 3 && value.compare(0, 2, "=\"") == 0 && value.back() == '"')
        return value.substr(2, value.size() - 3);
    return value;
}

// The first name of a list such as "fantasy, favorites" that is not one of skipped.
std::string firstOf(const std::string& list, std::initializer_list<std::string_view> skipped) {
    std::size_t at = 0;
    // The last item has no comma after it: find then gives npos, min turns that into the list's
    // size, and the next start lies past the end. With "read, fantasy" and "read" skipped, the
    // second turn starts at 5, drops the blank and returns "fantasy".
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

// Adds one detail to the note, separated by ", " from what is there. An empty value adds neither
// separator nor label, so a missing ISBN leaves no bare "ISBN " behind.
void appendPart(std::string& note, const std::string& start, const std::string& value) {
    if (value.empty())
        return;
    if (!note.empty())
        note += ", ";
    note += start;
    note += value;
}

} // namespace

CsvLayout::CsvLayout(const std::vector<std::string>& header, std::size_t count,
                     const std::string& name, std::size_t line) {
    std::map<std::string, std::size_t> named;
    for (std::size_t i = 0; i < count; ++i)
        named.emplace(normalised(header[i]), i); // the first of two columns of one name
    auto has = [&named](const char* column) { return named.count(column) != 0; };
    // Parts that the chosen layout does not take stay absent, which bookOf reads as empty.
    std::fill(std::begin(columns), std::end(columns), absent);
    // The names are tried in order of preference and the first one in the header wins, even if its
    // cells turn out empty. With none present the part stays absent.
    auto take = [&](Part part, std::initializer_list<const char*> names) {
        for (const char* column : names)
            if (has(column)) {
                columns[part] = named[column];
                return;
            }
    };

    // The order of the tests matters: the narrow layouts come first, and whatever fits none of
    // them is read by plain column names.
    if (has("book id") && has("title") && has("author") && has("bookshelves") &&
        has("exclusive shelf")) {
        kind = Kind::goodreads;
        take(title, {"title"});
        take(author, {"author"});
        take(shelves, {"bookshelves"});
        take(isbn13, {"isbn13"});
        take(isbn, {"isbn"});
        take(originalYear, {"original publication year"});
        take(year, {"year published"});
        take(dateRead, {"date read"});
        take(review, {"my review"});
    } else if (has("authors") && !has("author") &&
               (has("tags") || has("comments") || has("pubdate") || has("uuid") ||
                has("title_sort") || has("author_sort"))) {
        // "authors" alone is not enough: a table with just title and authors falls through to the
        // named layout, which accepts that column too.
        kind = Kind::calibre;
        take(title, {"title"});
        take(author, {"authors"});
        take(shelves, {"tags"});
        take(isbn, {"isbn"});
        take(publisher, {"publisher"});
        take(date, {"pubdate"});
        take(series, {"series"});
        take(comments, {"comments"});
    } else if (has("primary author") || has("author (last, first)") ||
               has("author (first, last)")) {
        kind = Kind::libraryThing;
        take(title, {"title"});
        take(author, {"primary author", "author (first, last)", "author (last, first)"});
        take(shelves, {"tags"});
        take(isbn, {"isbn"});
        take(date, {"date"});
        take(review, {"review"});
    } else {
        kind = Kind::named;
        take(title, {"title", "book"});
        take(author, {"author", "authors"});
        take(genre, {"genre"});
        take(misc, {"misc", "notes", "note"});
    }
    // One check serves all four layouts, since none of the tests above except the first asks for a
    // title.
    if (columns[title] == absent)
        throw CsvReader::Error(name, line, transferMessages::noTitleColumn);
}

const char* CsvLayout::name() const {
    switch (kind) {
    case Kind::goodreads:
        return transferMessages::goodreadsLayout;
    case Kind::calibre:
        return transferMessages::calibreLayout;
    case Kind::libraryThing:
        return transferMessages::libraryThingLayout;
    case Kind::named:
        break;
    }
    return transferMessages::namedLayout;
}

// Makes one book of a row's count cells. The named layout moves its cells out of values, so the
// caller must not use them afterwards; the other layouts copy. joined grows by one for each value
// read that held a line break, however many it held.
Book CsvLayout::bookOf(std::string* values, std::size_t count, std::size_t& joined) const {
    auto value = [&](Part part) {
        std::size_t column = columns[part];
        // A row may be shorter than the header; its missing cells count as empty.
        if (column == absent || column >= count)
            return std::string();
        std::string text = values[column];
        if (joinLines(text))
            ++joined;
        return text;
    };
    if (kind == Kind::named) {
        // Each column is taken over whole: a row holds each name once (the first of two
        // columns of one name is the one taken).
        std::array<std::string, 4> taken;
        const Part order[] = {title, author, genre, misc};
        for (std::size_t i = 0; i < taken.size(); ++i) {
            std::size_t column = columns[order[i]];
            if (column == absent || column >= count)
                continue;
            taken[i] = std::move(values[column]);
            if (joinLines(taken[i]))
                ++joined;
        }
        return Book(std::move(taken[0]), std::move(taken[1]), std::move(taken[2]),
                    std::move(taken[3]));
    }

    std::string note;
    std::string shelf;
    if (kind == Kind::goodreads) {
        // These three names tell how far the reading has come, not a genre, so the first other
        // shelf is taken.
        shelf = firstOf(value(shelves), {"read", "to-read", "currently-reading"});
        std::string number = unwrapFormula(value(isbn13));
        // The second ISBN column is read only when the first gives nothing, so its line breaks are
        // not counted needlessly.
        appendPart(note, "ISBN ", number.empty() ? unwrapFormula(value(isbn)) : number);
        std::string published = value(originalYear);
        appendPart(note, "", published.empty() ? value(year) : published);
        appendPart(note, "read ", value(dateRead));
        appendPart(note, "", value(review));
    } else if (kind == Kind::calibre) {
        shelf = firstOf(value(shelves), {});
        appendPart(note, "ISBN ", value(isbn));
        appendPart(note, "", value(publisher));
        std::string published = value(date);
        // Keeps the day of a timestamp: "2011-05-03T00:00:00" becomes "2011-05-03". Without a T,
        // find gives npos and the whole text stays.
        appendPart(note, "", published.substr(0, published.find('T')));
        appendPart(note, "", value(series));
        appendPart(note, "", value(comments));
    } else {
        shelf = firstOf(value(shelves), {});
        std::string number = value(isbn);
        // An ISBN in brackets, "[0451524934]", loses them. The size test keeps a lone "[" from
        // matching, and "[]" becomes empty and adds nothing to the note.
        if (number.size() >= 2 && number.front() == '[' && number.back() == ']')
            number = number.substr(1, number.size() - 2);
        appendPart(note, "ISBN ", number);
        appendPart(note, "", value(date));
        appendPart(note, "", value(review));
    }
    return Book(value(title), value(author), shelf, note);
}
