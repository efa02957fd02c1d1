#include "database/file/BookFile.h"

#include <istream>
#include <ostream>

#include "core/Book.h"

namespace folianto {

std::ostream& operator<<(std::ostream& out, const Book& book) {
    const auto& keys = Book::keys();
    return out << book.at(keys[Book::title]) << '\n'
               << book.at(keys[Book::author]) << '\n'
               << book.at(keys[Book::genre]) << '\n'
               << book.at(keys[Book::note]);
}

std::istream& operator>>(std::istream& in, Book& book) {
    // Once a read fails, the remaining values keep what they held.
    for (const auto& key : Book::keys())
        std::getline(in, book.fields[key]);
    return in;
}

}  // namespace folianto
