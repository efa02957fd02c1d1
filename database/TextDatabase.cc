#include "TextDatabase.h"

#include <fcntl.h>

#include <algorithm>
#include <boost/regex.hpp>
#include <fstream>
#include <iostream>
#include <memory>

#include "BookFile.h"
#include "SystemCalls.h"

namespace {

bool holdsLineBreak(const Book& book) {
    for (const auto& key : Book::keys())
        if (book.at(key).find('\n') != std::string::npos)
            return true;
    return false;
}

// True for a pattern of ASCII letters, digits and blanks: no character of it has a meaning of
// its own in a Perl-style expression.
bool isLiteral(const std::string& pattern) {
    for (char c : pattern) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == ' ';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

TextDatabase::SearchTooLong::SearchTooLong() noexcept
    : std::runtime_error("the search was stopped after " +
                         std::to_string(searchTimeLimit.count()) +
                         " seconds: the pattern takes too long to match") {}

TextDatabase::TextDatabase(const std::string& fileName)
    : TextDatabase(fileName, SystemCalls::real()) {}

TextDatabase::TextDatabase(const std::string& fileName, SystemCalls& calls)
    : fileName(fileName), replacer(calls) {
    try {
        load();
    } catch (const Database::Error&) {
        // Creates a missing file and leaves an existing one as it is.
        int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::close(fd);
        load();
    }
    noteFile();
}

TextDatabase::~TextDatabase() {
    try {
        save();
    } catch (const Database::Error& error) {
        std::cout << error.what() << '\n' << "unable to guarantee data consistensy" << std::flush;
    }
}

bool TextDatabase::add(const Book& book) {
    if (holdsLineBreak(book))
        throw Database::Error("a book's texts cannot hold line breaks");
    auto [position, inserted] = catalogue.insert(book);
    if (!inserted)
        return false;
    try {
        Database& database = *this;
        database.save();
    } catch (...) {
        // The user is told the book was not saved, so it is not kept either.
        catalogue.erase(position);
        throw;
    }
    return true;
}

std::size_t TextDatabase::remove(const Book& book) {
    std::size_t removed = catalogue.erase(book);
    if (removed)
        removedTitles.insert(book.at("book"));
    return removed;
}

void TextDatabase::save() {
    bool saved = replacer.replace(fileName, [this](std::ostream& out) {
        for (const auto& book : catalogue)
            out << book << '\n';
    });
    if (!saved)
        throw Database::Error("unable to save database");
    noteFile();
    removedTitles.clear();
}

void TextDatabase::load() {
    constexpr std::size_t bufferSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[bufferSize]); // uninitialised: reading fills it
    std::ifstream in;
    in.rdbuf()->pubsetbuf(buffer.get(), bufferSize);
    in.open(fileName);
    if (!in)
        throw Database::Error("unable to open database");
    Book book;
    // Records mostly come in title order, as save() leaves them: insert at the end first.
    while (in >> book)
        catalogue.emplace_hint(catalogue.end(), book);
    // A read error (not the end of the file) must not pass for a short catalogue, which the
    // next save would write over the whole one.
    if (in.bad())
        throw Database::Error("unable to open database");
}

BookSet TextDatabase::search(const Book& query) {
    const auto& keys = Book::keys();
    bool nonEmpty[4];
    bool any = false;
    for (int i = 0; i < 4; ++i)
        any |= nonEmpty[i] = !query.at(keys[i]).empty();
    if (!any)
        return catalogue;
    results.clear();
    deadline = Clock::now() + searchTimeLimit;
    for (int i = 0; i < 4; ++i)
        if (nonEmpty[i])
            collectMatches(keys[i], query.at(keys[i]));
    return results;
}

void TextDatabase::collectMatches(const std::string& key, const std::string& pattern) {
    if (isLiteral(pattern)) {
        // Such a pattern matches exactly where its text occurs; finding the text is faster.
        for (const auto& book : catalogue)
            if (book.at(key).find(pattern) != std::string::npos)
                results.emplace_hint(results.end(), book);
        return;
    }
    const boost::regex expression(pattern, boost::regex::perl);
    boost::smatch match;
    for (const auto& book : catalogue) {
        if (boost::regex_search(book.at(key), match, expression, boost::match_default))
            results.emplace_hint(results.end(), book);
        if (Clock::now() > deadline)
            throw SearchTooLong();
    }
}

BookSet TextDatabase::books() {
    return catalogue;
}

GenreSet TextDatabase::genres() {
    GenreSet genres;
    for (const auto& book : catalogue)
        genres.insert(book.at("genre"));
    return genres;
}

namespace {

bool sameBooks(const BookSet& a, const BookSet& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Book& x, const Book& y) {
        for (const auto& key : Book::keys())
            if (x.at(key) != y.at(key))
                return false;
        return true;
    });
}

} // namespace

bool TextDatabase::FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

void TextDatabase::noteFile() {
    struct stat status;
    identity = FileIdentity();
    if (::stat(fileName.c_str(), &status) == 0)
        identity = {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// Reads the file again when it is no longer the one last read or written; the books deleted
// here since then stay deleted. A vanished file changes nothing: the next save writes it.
bool TextDatabase::reload() {
    const FileIdentity before = identity;
    noteFile();
    if (identity == before || identity.size < 0) {
        identity = before;
        return false;
    }
    BookSet kept;
    kept.swap(catalogue);
    try {
        load();
    } catch (...) {
        catalogue.swap(kept);
        identity = before;
        throw;
    }
    for (const auto& title : removedTitles)
        catalogue.erase(Book(title, "", "", ""));
    return !sameBooks(catalogue, kept);
}
