#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string>

#include "core/BookSet.h"

namespace folianto {

// Readable failure output: a book as {title | author | genre | misc}.
void PrintTo(const Book& book, std::ostream* out);

// The titles of a set, in its order, separated by commas.
std::string titles(const BookSet& books);

// The titles in the catalogue file at path, in file order, separated by commas.
std::string titlesInFile(const std::string& path);

// A catalogue file of count books in title order, each record about 40 bytes.
std::string catalogueOf(int count);

// A set of books from their titles alone.
BookSet booksTitled(std::initializer_list<const char*> titles);

}  // namespace folianto
