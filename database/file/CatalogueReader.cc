#include "database/file/CatalogueReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <numeric>
#include <string_view>
#include <vector>

#include "database/file/BookFile.h"
#include "database/file/MemoryReader.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// Where a record of the catalogue file starts, and its title.
struct Record {
    std::size_t start;
    std::string_view title;
};

// The records of a catalogue file as the book reader reads them. A line ends at a line break;
// a last line without one counts when it holds a character. A record is four lines. What is
// left at the end that makes no whole record is dropped, and wholeEnd receives where that is.
std::vector<Record> recordsOf(const std::string& content, std::size_t from, std::size_t& wholeEnd) {
    std::vector<Record> records;
    // Records as a save writes them hold more than that.
    records.reserve((content.size() - from) / 48);
    const char* data = content.data();
    std::size_t size = content.size(), position = from;
    for (;;) {
        Record record{position, {}};
        for (int line = 0; line < 4; ++line) {
            if (position >= size) {
                wholeEnd = record.start;
                return records; // neither a character nor a line break: no whole record
            }
            auto* lineBreak =
                static_cast<const char*>(std::memchr(data + position, '\n', size - position));
            std::size_t end = lineBreak ? static_cast<std::size_t>(lineBreak - data) : size;
            if (line == 0)
                record.title = std::string_view(data + position, end - position);
            position = lineBreak ? end + 1 : size;
        }
        records.push_back(record);
    }
}

// A record's place in title order, from sixteen bytes of its title at a time: they decide
// most comparisons without reaching the title itself (titles often share their first word).
struct SortKey {
    std::uint64_t high;
    std::uint64_t low;
    // Where the title ends, when it ends within these bytes; more than that when it goes on.
    std::size_t rank;
    std::size_t index;

    bool operator<(const SortKey& other) const {
        if (high != other.high)
            return high < other.high;
        if (low != other.low)
            return low < other.low;
        if (rank != other.rank)
            return rank < other.rank;
        return index < other.index;
    }
};

// Bytes as unsigned numbers, first byte highest, so that the numbers order as the bytes do;
// past the end of the title, zeros.
std::uint64_t bytesAt(std::string_view title, std::size_t from) {
    std::uint64_t bytes = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        bytes = bytes << 8 | (i < title.size() ? static_cast<unsigned char>(title[i]) : 0u);
    return bytes;
}

// The records' indices in title order, the titles compared directly (bytes as unsigned, as
// the catalogue orders them), equal titles in file order.
std::vector<std::size_t> titleOrder(const std::vector<Record>& records) {
    std::vector<std::size_t> order(records.size());
    bool ordered = true;
    for (std::size_t i = 1; i < records.size() && ordered; ++i)
        ordered = records[i - 1].title <= records[i].title;
    if (ordered) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }
    // Sorted by sixteen bytes, then each run that ties on them by the next sixteen, and so
    // on: each title is reached once per round rather than once per comparison. Past a few
    // rounds, a run whose titles still agree is sorted by whole titles.
    constexpr std::size_t roundsOfBytes = 16;
    std::vector<SortKey> keys(records.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i].index = i;
    struct Run {
        std::size_t begin, end, offset;
    };
    std::vector<Run> runs{{0, keys.size(), 0}};
    while (!runs.empty()) {
        Run run = runs.back();
        runs.pop_back();
        auto first = keys.begin() + static_cast<std::ptrdiff_t>(run.begin);
        auto last = keys.begin() + static_cast<std::ptrdiff_t>(run.end);
        if (run.offset >= 16 * roundsOfBytes) {
            std::sort(first, last, [&records](const SortKey& a, const SortKey& b) {
                int byTitle = records[a.index].title.compare(records[b.index].title);
                return byTitle != 0 ? byTitle < 0 : a.index < b.index;
            });
            continue;
        }
        for (auto key = first; key != last; ++key) {
            std::string_view title = records[key->index].title;
            key->high = bytesAt(title, run.offset);
            key->low = bytesAt(title, run.offset + 8);
            key->rank = std::min(title.size(), run.offset + 17);
        }
        std::sort(first, last);
        // Titles that go on past these bytes and agree on them: the next sixteen decide.
        for (std::size_t i = run.begin; i < run.end;) {
            std::size_t j = i + 1;
            while (j < run.end && keys[j].high == keys[i].high && keys[j].low == keys[i].low &&
                   keys[j].rank == keys[i].rank)
                ++j;
            if (j - i > 1 && keys[i].rank > run.offset + 16)
                runs.push_back(Run{i, j, run.offset + 16});
            i = j;
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].index;
    return order;
}

// The lines of content from offset on, a last one without its line break included.
std::size_t linesFrom(const std::string& content, std::size_t offset) {
    if (offset >= content.size())
        return 0;
    const auto begin = content.begin() + static_cast<std::ptrdiff_t>(offset);
    return static_cast<std::size_t>(std::count(begin, content.end(), '\n')) +
           (content.back() != '\n');
}

} // namespace

CatalogueReader::CatalogueReader(SystemCalls& calls) : calls(calls) {}

bool CatalogueReader::read(const std::string& fileName, std::string& content, struct stat& status,
                           struct stat& after) {
    // A pipe, a device or a socket is never opened: it could block or read without end.
    if (calls.stat(fileName, status) != 0 || !S_ISREG(status.st_mode))
        return false;
    int fd = calls.open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        return false;
    // The file may have been replaced by another kind since the stat.
    if (calls.fstat(fd, status) != 0 || !S_ISREG(status.st_mode)) {
        calls.close(fd);
        return false;
    }
    // The whole file at once; one more byte than its size, for the read that finds its end.
    content.assign(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == content.size())
            content.resize(content.size() * 2); // it grew since the stat
        ssize_t count = calls.read(fd, &content[filled], content.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // A read error must not pass for a short catalogue, which the next save would
            // write over the whole one.
            calls.close(fd);
            return false;
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    if (calls.fstat(fd, after) != 0) {
        calls.close(fd);
        return false;
    }
    calls.close(fd);
    content.resize(filled);
    return true;
}

CatalogueReader::Untaken CatalogueReader::insertInTitleOrder(const std::string& content,
                                                             BookSet& books) {
    MemoryReader reader(content.data(), content.size());
    std::istream in(&reader);
    Book book;
    Untaken untaken;
    std::size_t recordCount = 0;
    // Records in title order, as a save leaves them, go in at the end one by one.
    for (;;) {
        std::size_t start = reader.offset();
        if (!(in >> book)) { // no whole record left
            untaken.cutOff = start < content.size();
            untaken.cutOffLines = linesFrom(content, start);
            untaken.duplicates = books.size() != recordCount;
            untaken.repeated = recordCount - books.size();
            return untaken;
        }
        ++recordCount;
        std::size_t before = books.size();
        auto position = books.emplace_hint(books.end(), book);
        if (books.size() != before && std::next(position) != books.end())
            break; // out of order, though in its place
    }
    // From the first record out of order on: all ordered once, then each put in its place,
    // which moves on through the books already in as the titles grow.
    std::size_t wholeEnd = content.size();
    std::vector<Record> records = recordsOf(content, reader.offset(), wholeEnd);
    untaken.cutOff = wholeEnd < content.size();
    untaken.cutOffLines = linesFrom(content, wholeEnd);
    recordCount += records.size();
    std::vector<std::size_t> order = titleOrder(records);
    constexpr std::size_t ahead = 16; // records fetched into the cache before their turn
    auto place = books.begin();
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + ahead < order.size()) {
            const char* next = content.data() + records[order[k + ahead]].start;
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        const Record& record = records[order[k]];
        if (k > 0 && records[order[k - 1]].title == record.title)
            continue;
        reader.moveTo(record.start);
        in.clear();
        in >> book;
        while (place != books.end() && BookLess()(*place, book))
            ++place;
        books.emplace_hint(place, book); // a title read earlier in the file stays
    }
    untaken.duplicates = books.size() != recordCount;
    untaken.repeated = recordCount - books.size();
    return untaken;
}

}  // namespace folianto
