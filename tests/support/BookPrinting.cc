/*
 * Turns books, sets and catalogue files into short comma-joined strings, and builds sets and
 * catalogue text the other way, so a test can compare whole collections as one value.
 */
#include "tests/support/BookPrinting.h"

#include <cstdio>
#include <ostream>
#include <sstream>

#include "tests/support/TempDir.h"

namespace folianto {

// Google Test finds this by argument-dependent lookup, so it has to stay in a namespace associated
// with Book.
void PrintTo(const Book& book, std::ostream* out) {
    *out << '{' << book.get("book") << " | " << book.get("author") << " | " << book.get("genre")
         << " | " << book.get("misc") << '}';
}

std::string titles(const BookSet& books) {
    std::string joined;
    // A flag, not a check for an empty string, so an empty first title still gets its comma: ""
    // and "Dune" give ",Dune".
    bool first = true;
    for (const auto& book : books) {
        joined += (first ? "" : ",") + book.get("book");
        first = false;
    }
    return joined;
}

BookSet booksTitled(std::initializer_list<const char*> titles) {
    BookSet books;
    for (const char* title : titles)
        books.insert(Book(title, "", "", ""));
    return books;
}

std::string titlesInFile(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string line, joined;
    for (int n = 0; std::getline(in, line); ++n)
        if (n % 4 == 0)
            joined += (joined.empty() ? "" : ",") + line;
    return joined;
}

std::string catalogueOf(int count) {
    std::string content;
    char record[128];
    for (int i = 0; i < count; ++i) {
        // Zero padding makes text order equal number order: 0000002 sorts before 0000010. Record
        // 100 gets author 3, genre 9 and note 100.
        std::snprintf(record, sizeof record, "Title %07d\nAuthor %d\nGenre %d\nnote %d\n", i,
                      i % 97, i % 13, i);
        content += record;
    }
    return content;
}

}  // namespace folianto
