#include "core/BookLess.h"

#include "core/Book.h"

namespace folianto {

bool BookLess::operator()(const Book& a, const Book& b) const {
    // std::string compares through char_traits<char>, which compares bytes as unsigned char.
    static const std::string& titleKey = Book::keys()[Book::title];
    return a.at(titleKey) < b.at(titleKey);
}

}  // namespace folianto
