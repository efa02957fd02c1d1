/*
 * Recognises from the header names which program or site wrote a table, then turns each of its
 * rows into a book. The constructor fills columns, which gives each Part its position in a row or
 * marks it absent; bookOf() reads rows through that map and changes nothing in the object, so one
 * layout serves a whole file. Sites' exports have their details folded into one note of
 * comma-separated parts and their shelves or tags reduced to one genre, while named columns are
 * taken over as they stand, apart from line breaks.
 */
#include "database/CsvLayout.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <string_view>

#include "core/TransferFailure.h"
#include "core/TransferMessages.h"
#include "database/CsvReader.h"
#include "database/HtmlText.h"

namespace folianto {

namespace {

// A header name as it is matched: lower case, blanks and single quotes around it left out.
std::string normalised(const std::string& name) {
    // Only ASCII letters are lowered, whatever the locale, so " 'Title' " becomes "title" and
    // bytes of other scripts stay as they are. The names that the constructor looks for must
    // therefore be written in lower case.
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

// Each line break (CRLF or LF) of a value becomes one blank; true when there was one.
bool joinLines(std::string& value) {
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
    // The least that matches is ="" with 3 characters, which gives an empty string; a lone =" is
    // too short, since its one quote would count as both the opening and the closing one.
    if (value.size() >= 3 && value.compare(0, 2, "=\"") == 0 && value.back() == '"')
        return value.substr(2, value.size() - 3);
    return value;
}

// The first name of a list such as "fantasy, favorites" that is not one of skipped.
std::string firstOf(const std::string& list, std::initializer_list<std::string_view> skipped) {
    std::size_t at = 0;
    // The last item has no comma after it, so its end is clamped to the list's size and at then
    // moves past it, which ends the loop. "read, fantasy" with "read" skipped gives "fantasy".
    // Items are compared whole and by case: "Read" or "read-again" would not be skipped.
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
    // The tail goes first, while end still counts from the original start; cutting the front first
    // would shift it.
    value.erase(end);
    value.erase(0, begin);
}

// Each run of blanks inside a name as one blank ("J.M.     Clarke").
void collapseBlanks(std::string& name) {
    // Works in place: kept never runs ahead of i, so no character is overwritten before it is
    // read. A tab also becomes a space, which is why the test for a preceding blank need only look
    // for ' '.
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
    // Counts digits without verifying the check digit. An X counts only as the tenth digit and the
    // last character, and a hyphen may not come first: "978-0-451-52493-5" has 13 digits and
    // passes, while an id with any other letter in it fails at once.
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
    // "2.50" becomes "2.5", and "1.0" becomes "1" because the point goes too once nothing is left
    // after it. A text without a point, or with anything but digits after the first one, such as
    // "1.0.2", comes back unchanged.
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
    // An empty value leaves out its start and its separator as well, so callers can pass each
    // detail without testing it and a note never holds a bare "ISBN ".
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
    // A part that no branch below takes has to read as absent, since bookOf() looks up parts
    // without knowing which ones a kind has.
    std::fill(std::begin(columns), std::end(columns), absent);
    auto take = [&](Part part, std::initializer_list<const char*> names) {
        for (const char* column : names)
            if (has(column)) {
                // Names are tried in the order given and the first one present wins. The lookup
                // with [] adds no entry to named, as has() has just found the name.
                columns[part] = named[column];
                return;
            }
    };

    // The tests run from here down and the first match decides, so their order matters: a
    // StoryGraph header with "authors" and "tags" would also meet the Calibre test further down.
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
    } else if (has("isbn/uid") && has("read status") && has("star rating")) {
        kind = Kind::storyGraph;
        take(title, {"title"});
        take(author, {"authors"});
        take(shelves, {"tags"});
        // Moods are only a fallback for the genre: bookOf() turns to them when the tags give none.
        take(moods, {"moods"});
        take(isbn, {"isbn/uid"});
        take(status, {"read status"});
        take(dateRead, {"last date read"});
        take(rating, {"star rating"});
        take(review, {"review"});
    } else if (has("hardcover book id")) {
        kind = Kind::hardcover;
        take(title, {"title"});
        take(author, {"author"});
        take(shelves, {"genres"});
        // Hardcover's genres fill shelves, and its tags take the moods part, so that they serve as
        // the same kind of fallback.
        take(moods, {"tags"});
        take(isbn13, {"isbn 13"});
        take(isbn, {"isbn 10"});
        take(status, {"status"});
        take(dateRead, {"date finished"});
        take(rating, {"rating"});
        take(review, {"review"});
    } else if (has("author_text")) {
        kind = Kind::bookWyrm;
        take(title, {"title"});
        take(author, {"author_text"});
        take(shelves, {"shelf"});
        take(shelfName, {"shelf_name"});
        take(isbn13, {"isbn_13"});
        take(isbn, {"isbn_10"});
        take(dateRead, {"finish_date"});
        take(rating, {"rating"});
        take(reviewName, {"review_name"});
        take(review, {"review_content"});
    } else if (has("authors") && !has("author") &&
               (has("tags") || has("comments") || has("pubdate") || has("uuid") ||
                has("title_sort") || has("author_sort"))) {
        // "authors" alone is not enough for this kind: a plain table of "title" and "authors"
        // falls through to the named columns, which accept that name too. A header that also has
        // "author" is not taken for Calibre's.
        kind = Kind::calibre;
        take(title, {"title"});
        take(author, {"authors"});
        take(shelves, {"tags"});
        take(isbn, {"isbn"});
        take(publisher, {"publisher"});
        take(date, {"pubdate"});
        take(series, {"series"});
        take(seriesIndex, {"series_index"});
        take(comments, {"comments"});
    } else if (has("primary author") || has("author (last, first)") ||
               has("author (first, last)")) {
        kind = Kind::libraryThing;
        take(title, {"title"});
        // The dedicated column is preferred; the two combined forms stand in when it is missing.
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
    // The title is the one column that is required. Any other may be missing and then reads as
    // empty in bookOf().
    if (columns[title] == absent)
        throw TransferFailure(TransferFailure::Kind::noTitleColumn, name, line);
    headerCount = count;
}

std::size_t CsvLayout::fixedCount() const {
    // Zero stands for no fixed number of values: named columns may have shorter or longer rows,
    // and bookOf() takes a value beyond the row's end as missing.
    return kind == Kind::named ? 0 : headerCount;
}

const char* CsvLayout::name() const {
    switch (kind) {
    case Kind::goodreads:
        return transferMessages::goodreadsLayout;
    case Kind::calibre:
        return transferMessages::calibreLayout;
    case Kind::libraryThing:
        return transferMessages::libraryThingLayout;
    case Kind::storyGraph:
        return transferMessages::storyGraphLayout;
    case Kind::hardcover:
        return transferMessages::hardcoverLayout;
    case Kind::bookWyrm:
        return transferMessages::bookWyrmLayout;
    case Kind::named:
        break;
    }
    return transferMessages::namedLayout;
}

Book CsvLayout::bookOf(std::string* values, std::size_t count, std::size_t& joined) const {
    if (kind == Kind::named) {
        // Each column is taken over whole: a row holds each name once (the first of two
        // columns of one name is the one taken).
        std::array<std::string, 4> taken;
        // The same order as the arguments of Book's constructor below, which takes the four
        // strings by position.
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

    // A site's value, without the blanks at its ends.
    auto value = [&](Part part) {
        // A missing column and a row too short to reach it both give an empty string. Each call
        // works on a copy and counts its line breaks anew, so a part asked for twice for one row
        // would be counted twice in joined.
        std::size_t column = columns[part];
        if (column == absent || column >= count)
            return std::string();
        std::string text = values[column];
        // Joined before trimming, so that a line break at either end becomes a blank and is then
        // removed: "Dune\n" gives "Dune".
        if (joinLines(text))
            ++joined;
        trim(text);
        return text;
    };
    // A name, each run of blanks in it as one.
    auto name = [&](Part part) {
        std::string text = value(part);
        collapseBlanks(text);
        return text;
    };
    // A value that the site writes in HTML, as plain text.
    auto plain = [&](Part part) { return htmlText::plain(value(part)); };
    auto stars = [&](Part part) {
        // "4.5" becomes "4.5 stars"; an empty rating stays empty, so that appendPart() leaves it
        // out.
        const std::string number = value(part);
        return number.empty() ? number : number + " stars";
    };

    std::string note;
    std::string shelf;
    switch (kind) {
    case Kind::goodreads: {
        // Goodreads mixes its reading states in among the reader's shelves, so they are passed
        // over: "to-read, fantasy" gives the genre "fantasy".
        shelf = firstOf(value(shelves), {"read", "to-read", "currently-reading"});
        std::string number = unwrapFormula(value(isbn13));
        // An ISBN13 of ="" unwraps to nothing, so the shorter ISBN is used instead: ="0451524934"
        // starts the note with "ISBN 0451524934". The export takes these leading parts out of the
        // note again through GoodreadsNote, so their wording and order matter there as well.
        appendPart(note, "ISBN ", number.empty() ? unwrapFormula(value(isbn)) : number);
        std::string published = value(originalYear);
        appendPart(note, "", published.empty() ? value(year) : published);
        appendPart(note, "read ", value(dateRead));
        appendPart(note, "", plain(review));
        break;
    }
    case Kind::storyGraph: {
        shelf = firstOf(value(shelves), {});
        if (shelf.empty())
            shelf = firstOf(value(moods), {});
        std::string number = value(isbn);
        // The column may hold an id that is not an ISBN; it is dropped here and not put into the
        // note under a wrong label.
        appendPart(note, "ISBN ", isIsbn(number) ? number : std::string());
        std::string reading = value(status);
        // The state "read" adds nothing to the note, while one such as "to-read" is kept as it
        // stands.
        appendPart(note, "", reading == "read" ? std::string() : reading);
        appendPart(note, "read ", value(dateRead));
        appendPart(note, "", stars(rating));
        appendPart(note, "", plain(review));
        break;
    }
    case Kind::hardcover: {
        shelf = firstOf(value(shelves), {});
        if (shelf.empty())
            shelf = firstOf(value(moods), {});
        std::string number = value(isbn13);
        appendPart(note, "ISBN ", number.empty() ? value(isbn) : number);
        std::string reading = value(status);
        // Compared with a capital, unlike StoryGraph's "read"; the comparison is exact.
        appendPart(note, "", reading == "Read" ? std::string() : reading);
        appendPart(note, "read ", value(dateRead));
        appendPart(note, "", stars(rating));
        appendPart(note, "", value(review));
        break;
    }
    case Kind::bookWyrm: {
        // Its shelf is read, to-read, reading, stopped-reading or one of the reader's own.
        const std::string identifier = value(shelves);
        // A book has one shelf here, so it becomes either genre or state. "to-read" puts the
        // shelf's name into the note, "read" leaves no trace, and any other identifier makes the
        // shelf's name the genre.
        const bool reading = identifier == "to-read" || identifier == "reading" ||
                             identifier == "stopped-reading";
        if (!reading && identifier != "read")
            shelf = value(shelfName);
        std::string number = value(isbn13);
        appendPart(note, "ISBN ", number.empty() ? value(isbn) : number);
        appendPart(note, "", reading ? value(shelfName) : std::string());
        appendPart(note, "read ", value(dateRead));
        appendPart(note, "", stars(rating));
        appendPart(note, "", value(reviewName));
        appendPart(note, "", plain(review));
        break;
    }
    case Kind::calibre: {
        shelf = firstOf(value(shelves), {});
        appendPart(note, "ISBN ", value(isbn));
        appendPart(note, "", value(publisher));
        std::string published = value(date);
        // Drops the time of day from a timestamp. Without a "T", find() gives npos and the whole
        // text stays.
        published = published.substr(0, published.find('T'));
        // Calibre's date for a book that has none.
        appendPart(note, "", published == "0101-01-01" ? std::string() : published);
        std::string inSeries = value(series);
        if (!inSeries.empty()) {
            // The index counts only together with a series name: "Dune" with "1.0" adds "series
            // Dune 1", and without an index just "series Dune".
            const std::string index = withoutTrailingZeros(value(seriesIndex));
            appendPart(note, "series ", index.empty() ? inSeries : inSeries + " " + index);
        }
        appendPart(note, "", plain(comments));
        break;
    }
    case Kind::libraryThing:
    // Named columns have returned before the switch; the label is there so that it covers each
    // kind.
    case Kind::named: {
        shelf = firstOf(value(shelves), {});
        std::string number = value(isbn);
        // LibraryThing puts the number in brackets: "[0451524934]" loses them, and "[]" becomes
        // empty, so that no ISBN part is added.
        if (number.size() >= 2 && number.front() == '[' && number.back() == ']')
            number = number.substr(1, number.size() - 2);
        appendPart(note, "ISBN ", number);
        appendPart(note, "", value(date));
        appendPart(note, "", value(review));
        break;
    }
    }
    // Only title and author have inner runs of blanks collapsed, so that two spellings of one name
    // that differ just in spacing come out alike.
    return Book(name(title), name(author), shelf, note);
}

}  // namespace folianto
