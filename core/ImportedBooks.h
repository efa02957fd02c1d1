#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/BookSet.h"

namespace folianto {

// The books of a file to import, read whole before anything is changed, with what the reading
// counted of its rows.
struct ImportedBooks {
    // The file's books in title order; of two rows with one title the first.
    BookSet books;
    // How many rows of books the file holds (the header and blank rows left out).
    std::size_t rows = 0;
    // How many rows repeated a title of an earlier row.
    std::size_t repeated = 0;
    // The titles of those rows, in the file's order: what the import leaves out besides the
    // titles that the catalogue holds already (those that stay in books after
    // Database::addAll).
    std::vector<std::string> repeatedTitles;
    // How many rows held no value but empty ones (a spreadsheet's ";;;"), which make no book.
    std::size_t blankRows = 0;
    // How many values held line breaks, each of which became a blank.
    std::size_t joined = 0;
    // The name of the layout that the header row named.
    const char* layout = "";
};

}  // namespace folianto
