#include "TextDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>

#include "BookFile.h"
#include "Search.h"
#include "SearchWaiter.h"
#include "SystemCalls.h"

namespace {

bool holdsLineBreak(const Book& book) {
    for (const auto& key : Book::keys())
        if (book.at(key).find('\n') != std::string::npos)
            return true;
    return false;
}

} // namespace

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
    return catalogue.erase(book);
}

void TextDatabase::save() {
    bool saved = replacer.replace(fileName, [this](std::ostream& out) {
        for (const auto& book : catalogue)
            out << book << '\n';
    });
    if (!saved)
        throw Database::Error("unable to save database");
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
    const Search search(query);
    if (search.empty())
        return catalogue;
    results.clear();
    results = searchProcess.run(search, catalogue, SearchWaiter::current());
    return results;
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
