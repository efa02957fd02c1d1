/*
 * Gives access to the books and row counts gathered from a file to import; nothing is computed or
 * copied here.
 */
#include "core/ImportedBooks.h"

namespace folianto {

// Taking books out through this reference leaves the counts as they are.
BookSet& ImportedBooks::books() {
    return found;
}

const BookSet& ImportedBooks::books() const {
    return found;
}

std::size_t ImportedBooks::rows() const {
    return rowCount;
}

std::size_t ImportedBooks::repeated() const {
    return repeats;
}

const std::vector<std::string>& ImportedBooks::repeatedTitles() const {
    return repeatTitles;
}

std::size_t ImportedBooks::blankRows() const {
    return blanks;
}

std::size_t ImportedBooks::joined() const {
    return joins;
}

const char* ImportedBooks::layout() const {
    return layoutName;
}

}  // namespace folianto
