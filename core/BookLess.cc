#include "core/BookLess.h"

#include "core/Book.h"

namespace {
const std::string titleKey = "book";
}

bool BookLess::operator()(const Book& a, const Book& b) const {
    // std::string compares through char_traits<char>, which compares bytes as unsigned char.
    return a.at(titleKey) < b.at(titleKey);
}
