#include "BookPrinting.h"

#include <ostream>

void PrintTo(const Book& book, std::ostream* out) {
    *out << '{' << book.get("book") << " | " << book.get("author") << " | " << book.get("genre")
         << " | " << book.get("misc") << '}';
}

std::string titles(const BookSet& books) {
    std::string joined;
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
