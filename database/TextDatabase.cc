#include "database/TextDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <utility>

#include "core/CatalogueFailure.h"
#include "core/Messages.h"
#include "database/BooksImported.h"
#include "database/OneBookAdded.h"
#include "database/exchange/CsvExport.h"
#include "database/file/FileReplacer.h"
#include "database/search/Search.h"

namespace folianto {

namespace {

// Throws CatalogueFailure (lineBreak) for the first field of book whose value holds a line
// break, which the file cannot hold.
void refuseLineBreaks(const Book& book) {
    const auto& keys = Book::keys();
    for (std::size_t field = 0; field < keys.size(); ++field)
        if (book.at(keys[field]).find('\n') != std::string::npos)
            throw CatalogueFailure::lineBreak(field);
}

} // namespace

TextDatabase::TextDatabase(const std::string& fileName, SystemCalls& calls, const FileWaits& waits,
                           std::chrono::milliseconds searchTimeLimit)
    : file(fileName, calls, waits), searchProcess(&Search::matches, searchTimeLimit),
      catalogueName(fileName), calls(calls) {
    try {
        file.load(catalogue);
    } catch (const Database::Error&) {
        // Creates a missing file and leaves an existing one, of whatever kind, as it is: a pipe
        // is not opened, so that no program waiting at its other end is woken.
        struct stat status {};
        if (calls.stat(fileName, status) != 0 && errno == ENOENT) {
            // Through a link only where it may be followed: another user's link planted in a
            // folder that others write to creates nothing where it points.
            const std::string target = FileReplacer(calls).resolveLinks(fileName);
            int fd = target.empty() ? -1
                                    : calls.open(target,
                                                 O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC |
                                                     O_NOCTTY | O_NONBLOCK | O_NOFOLLOW,
                                                 0666);
            if (fd >= 0)
                calls.close(fd);
        }
        file.load(catalogue);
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
    refuseLineBreaks(book);
    if (catalogue.books.count(book) != 0)
        return false;
    OneBookAdded arrival(book);
    return file.store(catalogue, &arrival);
}

std::size_t TextDatabase::remove(const Book& book) {
    auto found = catalogue.books.find(book);
    if (found == catalogue.books.end())
        return 0;
    file.removed(*found);
    catalogue.genreCounts.remove(found->at(Book::keys()[Book::genre]));
    catalogue.books.erase(found);
    return 1;
}

std::optional<Book> TextDatabase::held(const Book& book) const {
    auto found = catalogue.books.find(book);
    if (found == catalogue.books.end())
        return std::nullopt;
    return *found;
}

void TextDatabase::save() {
    // Nothing to write when nothing changed here since this database wrote the file it finds.
    if (file.upToDate())
        return;
    file.store(catalogue, nullptr);
}

bool TextDatabase::reload() {
    return file.reload(catalogue);
}

std::size_t TextDatabase::addAll(BookSet& books) {
    for (const auto& book : books)
        refuseLineBreaks(book);
    BooksImported arrival(books);
    file.store(catalogue, &arrival);
    return arrival.added();
}

BookSet TextDatabase::search(const Book& query) {
    if (query.empty())
        return catalogue.books;
    const Search search(query);
    return searchProcess.run(search, catalogue.books, *searchWaiter);
}

BookSet TextDatabase::books() {
    return catalogue.books;
}

const BookSet& TextDatabase::heldBooks() const {
    return catalogue.books;
}

GenreSet TextDatabase::genres() {
    return catalogue.genreCounts.of(catalogue.books);
}

void TextDatabase::leaveFileAtEnd() {
    saveAtEnd = false;
}

BookSet TextDatabase::readCatalogue(const std::string& fileName,
                                    CatalogueReader::Untaken* untaken) {
    SystemCalls& calls = SystemCalls::real();
    struct stat status {};
    if (calls.stat(fileName, status) != 0) {
        if (errno == ENOENT)
            return BookSet();
        throw CatalogueFailure(CatalogueFailure::Kind::cannotOpen);
    }
    // Read as the database reads it at its start, a pipe, a device or a socket never opened,
    // a writer waited for; a file still being written at the bound is not the catalogue.
    HeldCatalogue read;
    LockedStore file(fileName, calls, FileWaits());
    file.load(read);
    if (!file.known())
        throw CatalogueFailure(CatalogueFailure::Kind::cannotOpen);
    if (untaken)
        *untaken = file.untaken();
    return std::move(read.books);
}

void TextDatabase::setSearchWaiter(SearchWaiter* waiter) {
    searchWaiter = waiter ? waiter : &polling;
}

std::string TextDatabase::fileSavedTo() {
    return file.fileSavedTo();
}

std::size_t TextDatabase::exportBooks(const std::string& path, const std::string& format) {
    csvExport::writeFile(catalogue.books, csvExport::formatNamed(format) ? format : "folianto",
                         path, catalogueName, calls);
    return catalogue.books.size();
}

}  // namespace folianto
