#include "database/TextDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <istream>
#include <memory>
#include <numeric>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "core/Messages.h"
#include "database/BookFile.h"
#include "database/MemoryReader.h"
#include "database/Search.h"
#include "database/SystemCalls.h"

namespace {

// Where a record of the catalogue file starts, and its title.
struct Record {
    std::size_t start;
    std::string_view title;
};

// The records of a catalogue file as the book reader reads them: a line ends at a line break,
// a last line without one counts when it holds a character, a record is four lines, and what
// is left at the end that makes no whole record is dropped; wholeEnd receives where that is.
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

// What the reader left of a catalogue file.
struct Untaken {
    bool cutOff = false;     // lines at the end that make no whole record
    bool duplicates = false; // records whose title an earlier record had
};

// Puts the file's records into books (empty) in title order, each read with the book reader;
// of several records with one title the first in the file wins.
Untaken insertInTitleOrder(const std::string& content, BookSet& books) {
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
            untaken.duplicates = books.size() != recordCount;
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
    return untaken;
}

bool sameValues(const Book& a, const Book& b) {
    for (const auto& key : Book::keys())
        if (a.at(key) != b.at(key))
            return false;
    return true;
}

bool sameBooks(const BookSet& a, const BookSet& b) {
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!sameValues(*i, *j))
            return false;
    return true;
}

// How long ago, by the system clock, a file was last modified; nothing for a time to come.
std::chrono::steady_clock::duration ageOf(const struct stat& status) {
    auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    auto age = std::chrono::system_clock::now() - modified;
    if (age < std::chrono::system_clock::duration::zero())
        return std::chrono::steady_clock::duration::zero();
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}

// Whether name is what FileReplacer's temporary file gets: start and six letters or digits.
bool isTemporaryName(const std::string& name, const std::string& start) {
    if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0)
        return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(start.size()), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
}

bool holdsLineBreak(const Book& book) {
    for (const auto& key : Book::keys())
        if (book.at(key).find('\n') != std::string::npos)
            return true;
    return false;
}

} // namespace

TextDatabase::TextDatabase(const std::string& fileName)
    : TextDatabase(fileName, SystemCalls::real()) {}

TextDatabase::TextDatabase(const std::string& fileName, std::chrono::milliseconds searchTimeLimit)
    : TextDatabase(fileName) {
    searchProcess = SearchProcess(&Search::matches, searchTimeLimit);
}

TextDatabase::TextDatabase(const std::string& fileName, SystemCalls& calls)
    : TextDatabase(fileName, calls, Settling()) {}

TextDatabase::TextDatabase(const std::string& fileName, SystemCalls& calls,
                           const Settling& settling)
    : fileName(fileName), settling(settling), calls(calls), replacer(calls) {
    try {
        load();
    } catch (const Database::Error&) {
        // Creates a missing file and leaves an existing one, of whatever kind, as it is: a pipe
        // is not opened, so that no program waiting at its other end is woken.
        struct stat status {};
        if (calls.stat(fileName, status) != 0 && errno == ENOENT) {
            int fd = calls.open(
                fileName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
            if (fd >= 0)
                calls.close(fd);
        }
        load();
    }
}

TextDatabase::~TextDatabase() {
    if (!saveAtEnd)
        return;
    try {
        save();
    } catch (const Database::Error& error) {
        std::cout << error.what() << '\n' << messages::noConsistency << std::flush;
    }
}

bool TextDatabase::add(const Book& book) {
    if (holdsLineBreak(book))
        throw Database::Error(messages::lineBreak);
    if (catalogue.count(book) != 0)
        return false;
    return store(&book);
}

std::size_t TextDatabase::remove(const Book& book) {
    auto found = catalogue.find(book);
    if (found == catalogue.end())
        return 0;
    removedHere.erase(*found);
    removedHere.insert(*found);
    countGenre(found->at(Book::keys()[2]), -1);
    catalogue.erase(found);
    return 1;
}

void TextDatabase::save() {
    // Nothing to write when nothing changed here since this database wrote the file it finds.
    if (identity.written && removedHere.empty() && !changedOnDisk(messages::saveFailed))
        return;
    store(nullptr);
}

bool TextDatabase::reload() {
    if (!changedOnDisk(messages::noDatabase))
        return false;
    std::string target = replacer.resolveLinks(fileName);
    int lock = lockDirectory(target.empty() ? fileName : target);
    try {
        BookSet fileBooks;
        FileIdentity fileIdentity;
        Deadline deadline = std::chrono::steady_clock::now() + settling.bound;
        if (readFile(fileBooks, fileIdentity, &deadline) != Reading::Taken)
            throw Database::Error(messages::noDatabase);
        bool changed = takeIn(fileBooks, fileIdentity);
        unlockDirectory(lock);
        return changed;
    } catch (...) {
        unlockDirectory(lock);
        throw;
    }
}

bool TextDatabase::store(const Book* adding) {
    auto position = catalogue.end();
    bool insertedHere = false;
    Arrival arrival;
    if (adding) {
        arrival.put = [&] {
            std::tie(position, insertedHere) = catalogue.insert(*adding);
            if (insertedHere) // else the file holds the title now: another window's book stays
                countGenre(adding->at(Book::keys()[2]), +1);
            return insertedHere;
        };
        arrival.takeBack = [&] {
            if (insertedHere) {
                countGenre(position->at(Book::keys()[2]), -1);
                catalogue.erase(position);
                insertedHere = false;
            }
        };
    }
    return store(arrival);
}

bool TextDatabase::store(const Arrival& arrival) {
    std::string target = replacer.resolveLinks(fileName);
    if (target.empty())
        throw Database::Error(messages::saveFailed); // as the replacer would find it
    // Held for the reading, the merge and the writing only: another window's save waits for
    // this one, and this one's leftovers check cannot meet that save's temporary file.
    int lock = lockDirectory(target);
    Deadline deadline = std::chrono::steady_clock::now() + settling.bound;
    try {
        removeLeftovers(target);
        for (;;) {
            if (changedOnDisk(messages::saveFailed)) {
                // Never write over what another program saved without having read it, nor
                // over a file that another program is still writing.
                BookSet fileBooks;
                FileIdentity fileIdentity;
                if (readFile(fileBooks, fileIdentity, &deadline) != Reading::Taken)
                    throw Database::Error(messages::saveFailed);
                takeIn(fileBooks, fileIdentity);
            }
            if (arrival.put && !arrival.put()) {
                unlockDirectory(lock);
                return false;
            }
            if (!keepUntaken(target))
                throw Database::Error(messages::saveFailed);
            struct stat written {};
            bool writtenKnown = false;
            bool saved = replacer.replace(
                fileName,
                [this](std::ostream& out) {
                    for (const auto& book : catalogue)
                        out << book << '\n';
                },
                &written, &writtenKnown,
                // Programs that take no lock may have written the file meanwhile.
                [this] {
                    try {
                        return !changedOnDisk(messages::saveFailed);
                    } catch (const Database::Error&) {
                        return false; // the next round reports it
                    }
                });
            if (saved) {
                // Unknown, the next save reads the file again: no harm but the time.
                identity = writtenKnown ? identityOf(written) : FileIdentity{};
                identity.written = true;
                break;
            }
            if (!replacer.overtaken() || std::chrono::steady_clock::now() >= deadline)
                throw Database::Error(messages::saveFailed);
            // Changed since it was read: read again and merge again.
            if (arrival.takeBack)
                arrival.takeBack();
        }
        removedHere.clear();
        untakenFile.clear();
    } catch (...) {
        // The user is told the books were not saved, so they are not kept either.
        if (arrival.takeBack)
            arrival.takeBack();
        unlockDirectory(lock);
        throw;
    }
    unlockDirectory(lock);
    return true;
}

bool TextDatabase::changedOnDisk(const std::string& failure) {
    struct stat status {};
    if (calls.stat(fileName, status) != 0) {
        if (errno == ENOENT)
            return false; // vanished: nothing to take in, the next save simply writes it
        throw Database::Error(failure);
    }
    return !identityOf(status).same(identity);
}

bool TextDatabase::FileIdentity::same(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs;
}

TextDatabase::FileIdentity TextDatabase::identityOf(const struct stat& status) {
    FileIdentity identity;
    identity.known = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modifiedNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    return identity;
}

bool TextDatabase::takeIn(BookSet& fileBooks, const FileIdentity& fileIdentity) {
    for (auto removed = removedHere.begin(); removed != removedHere.end();) {
        auto found = fileBooks.find(*removed);
        if (found == fileBooks.end()) {
            // Gone from the file too: a book of that title saved later by anyone stays.
            removed = removedHere.erase(removed);
        } else if (!sameValues(*found, *removed)) {
            // Changed there since it was deleted here: the change wins, the book stays.
            removed = removedHere.erase(removed);
        } else {
            fileBooks.erase(found);
            ++removed;
        }
    }
    bool changed = !sameBooks(catalogue, fileBooks);
    catalogue.swap(fileBooks);
    genresCounted = false;
    identity = fileIdentity;
    return changed;
}

void TextDatabase::load() {
    genresCounted = false;
    if (readFile(catalogue, identity, nullptr) != Reading::Taken)
        throw Database::Error(messages::noDatabase);
}

TextDatabase::Reading TextDatabase::readFile(BookSet& books, FileIdentity& fileIdentity,
                                             const Deadline* deadline) {
    using Clock = std::chrono::steady_clock;
    std::string content;
    struct stat status {};
    bool moved = false;
    for (;;) {
        if (!readContent(content, status, moved))
            return Reading::Unreadable;
        // Since when the file has been as it is now: its last modification counts.
        Clock::time_point since = Clock::now() - (moved ? Clock::duration::zero() : ageOf(status));
        BookSet fileBooks;
        Untaken untaken = insertInTitleOrder(content, fileBooks);
        bool whole = !untaken.cutOff && (content.empty() || content.back() == '\n');
        Clock::duration needed = whole ? settling.quiet : settling.quietWhenCutOff;
        // Looked at again, without reading it, until it has settled or changes: taken once a
        // look after the reading finds it unchanged, long enough after its last change.
        bool lookedAgain = false;
        for (;;) {
            Clock::time_point now = Clock::now();
            bool quietLongEnough = !moved && now - since >= needed;
            if (!deadline || (lookedAgain && quietLongEnough)) {
                if (books.empty())
                    books.swap(fileBooks);
                else
                    books.insert(fileBooks.begin(), fileBooks.end());
                // Changing while it was read, it is read again at the next save.
                fileIdentity = moved ? FileIdentity{} : identityOf(status);
                if (untaken.cutOff || untaken.duplicates)
                    untakenFile.swap(content);
                else
                    untakenFile.clear();
                return Reading::Taken;
            }
            if (!quietLongEnough) {
                if (now >= *deadline)
                    return Reading::Unsettled;
                Clock::time_point next =
                    moved ? now + Clock::duration(settling.quiet) / 4 : since + needed;
                std::this_thread::sleep_for(std::min(next, *deadline) - now);
            }
            struct stat look {};
            if (moved || calls.stat(fileName, look) != 0 ||
                !identityOf(look).same(identityOf(status)))
                break;
            lookedAgain = true;
        }
    }
}

bool TextDatabase::readContent(std::string& content, struct stat& status, bool& moved) {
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
    struct stat after {};
    if (calls.fstat(fd, after) != 0) {
        calls.close(fd);
        return false;
    }
    calls.close(fd);
    content.resize(filled);
    moved = !identityOf(after).same(identityOf(status)) ||
            filled != static_cast<std::size_t>(status.st_size);
    return true;
}

bool TextDatabase::keepUntaken(const std::string& target) {
    if (untakenFile.empty())
        return true;
    std::string kept = target + "~";
    removeLeftovers(kept); // of an earlier copy's save cut off
    return replacer.replace(kept, [this](std::ostream& out) { out << untakenFile; });
}

int TextDatabase::lockDirectory(const std::string& target) {
    std::string prefix = FileReplacer::temporaryPrefix(target);
    auto slash = prefix.find_last_of('/');
    std::string directory = slash == 0 ? "/" : prefix.substr(0, slash);
    int fd = calls.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result;
    do
        result = calls.flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) { // a file system without locks: the merge still takes in what it finds
        calls.close(fd);
        return -1;
    }
    return fd;
}

void TextDatabase::unlockDirectory(int fd) {
    if (fd >= 0)
        calls.close(fd); // releases the lock
}

void TextDatabase::removeLeftovers(const std::string& target) {
    std::string prefix = FileReplacer::temporaryPrefix(target);
    auto slash = prefix.find_last_of('/');
    std::string directory = slash == 0 ? "/" : prefix.substr(0, slash);
    std::string start = prefix.substr(slash + 1);
    std::vector<std::string> names;
    if (calls.listDirectory(directory, names) != 0)
        return; // they wait for a later save
    for (const auto& name : names) {
        if (!isTemporaryName(name, start))
            continue;
        std::string path = prefix + name.substr(start.size());
        struct stat status {};
        if (calls.lstat(path, status) == 0 && S_ISREG(status.st_mode))
            calls.unlink(path);
    }
}

BookSet TextDatabase::search(const Book& query) {
    return search(query, polling);
}

BookSet TextDatabase::search(const Book& query, SearchWaiter& waiter) {
    const Search search(query);
    if (search.empty())
        return catalogue;
    results.clear();
    results = searchProcess.run(search, catalogue, waiter);
    return results;
}

BookSet TextDatabase::books() {
    return catalogue;
}

GenreSet TextDatabase::genres() {
    if (!genresCounted) {
        // The name itself, not a text built from a literal for every book.
        const std::string& genre = Book::keys()[2];
        std::map<std::string, std::size_t> counts;
        for (const auto& book : catalogue)
            ++counts[book.at(genre)];
        GenreSet inUse;
        for (const auto& entry : counts)
            inUse.emplace_hint(inUse.end(), entry.first);
        genreCounts.swap(counts);
        genresInUse.swap(inUse);
        genresCounted = true;
    }
    return genresInUse;
}

void TextDatabase::countGenre(const std::string& genre, int change) {
    if (!genresCounted)
        return;
    if (change > 0) {
        if (++genreCounts[genre] == 1)
            genresInUse.insert(genre);
    } else {
        auto found = genreCounts.find(genre);
        if (found != genreCounts.end() && --found->second == 0) {
            genreCounts.erase(found);
            genresInUse.erase(genre);
        }
    }
}

std::size_t TextDatabase::addAll(BookSet& books) {
    for (const auto& book : books)
        if (holdsLineBreak(book))
            throw Database::Error(messages::lineBreak);
    // The books' nodes move into the catalogue and, should the save fail or have to merge
    // again, back again: all of them (swapped) into an empty catalogue, else those that went in.
    bool swapped = false;
    std::vector<BookSet::iterator> arrived;
    std::size_t before = 0;
    Arrival arrival;
    arrival.put = [&] {
        before = catalogue.size();
        if (catalogue.empty()) {
            catalogue.swap(books);
            swapped = true;
        } else {
            // Node by node, no book copied, both in title order: each goes in beside the books
            // it follows; a title held already stays in books.
            auto place = catalogue.begin();
            for (auto book = books.begin(); book != books.end();) {
                while (place != catalogue.end() && BookLess()(*place, *book))
                    ++place;
                if (place != catalogue.end() && !BookLess()(*book, *place)) {
                    ++book;
                    continue;
                }
                auto next = std::next(book);
                arrived.push_back(catalogue.insert(place, books.extract(book)));
                book = next;
            }
        }
        genresCounted = false;
        return true;
    };
    arrival.takeBack = [&] {
        if (swapped)
            catalogue.swap(books);
        for (auto book : arrived)
            books.insert(catalogue.extract(book));
        swapped = false;
        arrived.clear();
        genresCounted = false;
    };
    store(arrival);
    return catalogue.size() - before;
}

void TextDatabase::leaveFileAtEnd() {
    saveAtEnd = false;
}

BookSet TextDatabase::readCatalogue(const std::string& fileName) {
    BookSet books;
    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return books;
        throw Database::Error(messages::noDatabase);
    }
    // A pipe, a device or a socket is never opened, as the database never opens one.
    if (!S_ISREG(status.st_mode))
        throw Database::Error(messages::noDatabase);
    int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Database::Error(messages::noDatabase);
    std::string content;
    if (::fstat(fd, &status) == 0)
        content.reserve(static_cast<std::size_t>(status.st_size) + 1);
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(fd);
            throw Database::Error(messages::noDatabase);
        }
        if (count == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    insertInTitleOrder(content, books);
    return books;
}
