#include "database/TextDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <tuple>
#include <vector>

#include "core/Messages.h"
#include "core/SameBooks.h"
#include "database/BookFile.h"
#include "database/CatalogueReader.h"
#include "database/CsvImport.h"
#include "database/EndingSignals.h"
#include "database/FolderLock.h"
#include "database/OtherWriters.h"
#include "database/Search.h"
#include "database/SystemCalls.h"

namespace {

// How often a file that another process holds open for writing is looked at again.
constexpr std::chrono::milliseconds writerLookEvery{20};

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
    : TextDatabase(fileName, calls, settling, Missing::Created) {}

TextDatabase::TextDatabase(const std::string& fileName, SystemCalls& calls,
                           const Settling& settling, Missing missing)
    : fileName(fileName), settling(settling), calls(calls), reader(calls), replacer(calls) {
    if (missing == Missing::Left) {
        load();
        return;
    }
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
    genreCounts.remove(found->at(Book::keys()[Book::genre]));
    catalogue.erase(found);
    return 1;
}

std::optional<Book> TextDatabase::held(const Book& book) const {
    auto found = catalogue.find(book);
    if (found == catalogue.end())
        return std::nullopt;
    return *found;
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
    FolderLock lock(calls, target.empty() ? fileName : target,
                    std::chrono::steady_clock::now() + settling.bound);
    if (lock.busy())
        throw Database::Error(messages::noDatabase);
    BookSet fileBooks;
    FileIdentity fileIdentity;
    Deadline deadline = std::chrono::steady_clock::now() + settling.bound;
    if (readFile(fileBooks, fileIdentity, &deadline, settling) != Reading::Taken)
        throw Database::Error(messages::noDatabase);
    return takeIn(fileBooks, fileIdentity);
}

bool TextDatabase::store(const Book* adding) {
    auto position = catalogue.end();
    bool insertedHere = false;
    Arrival arrival;
    if (adding) {
        arrival.put = [&] {
            std::tie(position, insertedHere) = catalogue.insert(*adding);
            if (insertedHere) // else the file holds the title now: another window's book stays
                genreCounts.add(adding->at(Book::keys()[Book::genre]));
            return insertedHere;
        };
        arrival.takeBack = [&] {
            if (insertedHere) {
                genreCounts.remove(position->at(Book::keys()[Book::genre]));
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
    FolderLock lock(calls, target, std::chrono::steady_clock::now() + settling.bound);
    if (lock.busy())
        throw Database::Error(messages::saveFailed);
    Deadline deadline = std::chrono::steady_clock::now() + settling.bound;
    try {
        removeLeftovers(target);
        for (;;) {
            if (changedOnDisk(messages::saveFailed)) {
                // A writer that pauses between two records leaves a file that looks whole and
                // unchanged: as long as it holds the file open for writing, it is not done. A
                // file as this database last read or wrote it needs no such look (a look
                // through every process's open files, which a save in a row would pay for
                // each time): what was read was read once no writer held it.
                if (!writersDone(deadline))
                    throw Database::Error(messages::saveFailed);
                // Never write over what another program saved without having read it, nor
                // over a file that another program is still writing.
                BookSet fileBooks;
                FileIdentity fileIdentity;
                if (readFile(fileBooks, fileIdentity, &deadline, settling) != Reading::Taken)
                    throw Database::Error(messages::saveFailed);
                takeIn(fileBooks, fileIdentity);
            }
            if (arrival.put && !arrival.put())
                return false;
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
        throw;
    }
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
           size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

TextDatabase::FileIdentity TextDatabase::identityOf(const struct stat& status) {
    FileIdentity identity;
    identity.known = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modifiedNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    identity.changedNs = status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec;
    return identity;
}

bool TextDatabase::takeIn(BookSet& fileBooks, const FileIdentity& fileIdentity) {
    for (auto removed = removedHere.begin(); removed != removedHere.end();) {
        auto found = fileBooks.find(*removed);
        if (found == fileBooks.end()) {
            // Gone from the file too: a book of that title saved later by anyone stays.
            removed = removedHere.erase(removed);
        } else if (!found->sameValues(*removed)) {
            // Changed there since it was deleted here: the change wins, the book stays.
            removed = removedHere.erase(removed);
        } else {
            fileBooks.erase(found);
            ++removed;
        }
    }
    bool changed = !SameBooks()(catalogue, fileBooks);
    catalogue.swap(fileBooks);
    genreCounts.forget();
    identity = fileIdentity;
    return changed;
}

void TextDatabase::load() {
    genreCounts.forget();
    // Another program may be writing the file: one cut off at its end, or held open for
    // writing, is waited for as a save waits for it; one that ends in whole records is taken
    // at once otherwise. Still unsettled at the bound, what could be read is the catalogue,
    // and the file's identity stays unknown: the next save reads it again, under the settle
    // rule, before it writes, and so never writes over the writer's books.
    Settling opening = settling;
    opening.quiet = std::chrono::milliseconds::zero();
    Deadline deadline = std::chrono::steady_clock::now() + settling.bound;
    if (readFile(catalogue, identity, &deadline, opening) == Reading::Unreadable)
        throw Database::Error(messages::noDatabase);
}

bool TextDatabase::writersDone(const Deadline& deadline) {
    for (;;) {
        struct stat status {};
        if (calls.stat(fileName, status) != 0) {
            if (errno == ENOENT)
                return true; // vanished: no writer
            throw Database::Error(messages::saveFailed);
        }
        if (!S_ISREG(status.st_mode) || !OtherWriters::holdOpen(status))
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline ||
            !EndingSignals::sleepUntil(std::min<Deadline>(deadline, now + writerLookEvery)))
            return false;
    }
}

TextDatabase::Reading TextDatabase::readFile(BookSet& books, FileIdentity& fileIdentity,
                                             const Deadline* deadline, const Settling& rule) {
    using Clock = std::chrono::steady_clock;
    std::string content;
    struct stat status {};
    for (;;) {
        struct stat after {};
        if (!reader.read(fileName, content, status, after))
            return Reading::Unreadable;
        // Its size or time changed while it was read.
        bool moved = !identityOf(after).same(identityOf(status)) ||
                content.size() != static_cast<std::size_t>(status.st_size);
        // Since when the file has been as it is now: its last modification counts.
        Clock::time_point since = Clock::now() - (moved ? Clock::duration::zero() : ageOf(status));
        BookSet fileBooks;
        CatalogueReader::Untaken untaken = CatalogueReader::insertInTitleOrder(content, fileBooks);
        bool whole = !untaken.cutOff && (content.empty() || content.back() == '\n');
        Clock::duration needed = whole ? rule.quiet : rule.quietWhenCutOff;
        auto hand = [&] {
            if (books.empty())
                books.swap(fileBooks);
            else
                books.insert(fileBooks.begin(), fileBooks.end());
        };
        // Looked at again, without reading it, until it has settled or changes: taken once a
        // look after the reading finds it unchanged, long enough after its last change, and
        // no other process held it open for writing before that look.
        bool confirmed = false;
        // Sleeps until next, or gives up at the deadline or at a signal that ends the run.
        auto pause = [&](Clock::time_point next) {
            return Clock::now() < *deadline && EndingSignals::sleepUntil(std::min(next, *deadline));
        };
        for (;;) {
            if (!deadline || confirmed) {
                hand();
                // Changing while it was read, it is read again at the next save.
                fileIdentity = moved ? FileIdentity{} : identityOf(status);
                if (untaken.cutOff || untaken.duplicates)
                    untakenFile.swap(content);
                else
                    untakenFile.clear();
                untakenCounts = untaken;
                return Reading::Taken;
            }
            Clock::time_point now = Clock::now();
            bool settled = true;
            if (moved || now - since < needed)
                settled = pause(moved ? now + Clock::duration(settling.quiet) / 4 : since + needed);
            bool writerFree = false;
            if (settled && !moved && Clock::now() - since >= needed) {
                writerFree = !OtherWriters::holdOpen(status);
                if (!writerFree)
                    settled = pause(Clock::now() + writerLookEvery);
            }
            if (!settled) {
                // What could be read, the file unknown: it is read again before a save.
                hand();
                fileIdentity = FileIdentity{};
                return Reading::Unsettled;
            }
            struct stat look {};
            if (moved || calls.stat(fileName, look) != 0 ||
                !identityOf(look).same(identityOf(status)))
                break;
            confirmed = writerFree;
        }
    }
}

bool TextDatabase::keepUntaken(const std::string& target) {
    if (untakenFile.empty())
        return true;
    std::string kept = target + "~";
    removeLeftovers(kept); // of an earlier copy's save cut off
    struct stat catalogueStatus {};
    if (calls.stat(target, catalogueStatus) != 0)
        return false;
    // A new file, as private as the catalogue, renamed into place: a link planted at its
    // name is never written through. An older copy is kept under a number.
    std::string copy =
        replacer.writeNewFile(FileReplacer::temporaryPrefix(kept) + "XXXXXX",
                              [this](std::ostream& out) { out << untakenFile; }, catalogueStatus);
    return !copy.empty() && replacer.placeKeepingOlder(copy, kept, target);
}

void TextDatabase::removeLeftovers(const std::string& target) {
    std::string prefix = FileReplacer::temporaryPrefix(target);
    std::string directory = FileReplacer::directoryOf(target);
    std::string start = prefix.substr(prefix.find_last_of('/') + 1);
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
    return search(query, *searchWaiter);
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

const BookSet& TextDatabase::heldBooks() const {
    return catalogue;
}

GenreSet TextDatabase::genres() {
    return genreCounts.of(catalogue);
}

std::size_t TextDatabase::addAll(BookSet& books) {
    for (const auto& book : books)
        if (holdsLineBreak(book))
            throw Database::Error(messages::lineBreak);
    // The books' nodes move into the catalogue. Should the save fail or have to merge again,
    // they move back: all of them (swapped) into an empty catalogue, else those that went in.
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
        genreCounts.forget();
        return true;
    };
    arrival.takeBack = [&] {
        if (swapped)
            catalogue.swap(books);
        for (auto book : arrived)
            books.insert(catalogue.extract(book));
        swapped = false;
        arrived.clear();
        genreCounts.forget();
    };
    store(arrival);
    return catalogue.size() - before;
}

void TextDatabase::leaveFileAtEnd() {
    saveAtEnd = false;
}

BookSet TextDatabase::readCatalogue(const std::string& fileName,
                                    CatalogueReader::Untaken* untaken) {
    BookSet books;
    SystemCalls& calls = SystemCalls::real();
    struct stat status {};
    if (calls.stat(fileName, status) != 0) {
        if (errno == ENOENT)
            return books;
        throw Database::Error(messages::noDatabase);
    }
    // Read as the database reads it at its start, a pipe, a device or a socket never opened,
    // a writer waited for; a file still being written at the bound is not the catalogue.
    TextDatabase database(fileName, calls, Settling(), Missing::Left);
    database.leaveFileAtEnd();
    if (!database.identity.known)
        throw Database::Error(messages::noDatabase);
    if (untaken)
        *untaken = database.untakenCounts;
    books.swap(database.catalogue);
    return books;
}

void TextDatabase::setSearchWaiter(SearchWaiter* waiter) {
    searchWaiter = waiter ? waiter : &polling;
}

std::string TextDatabase::fileSavedTo() {
    return replacer.resolveLinks(fileName);
}

ImportedBooks TextDatabase::readImport(const std::string& path) {
    return CsvImport(path);
}
