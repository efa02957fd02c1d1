#pragma once

#include <iosfwd>

namespace folianto {

class Book;

// The catalogue file's record: the four values of a book on four lines, "book", "author",
// "genre" and "misc". The writer adds no line break after the last; the reader, declared with
// Book, reads one record into an existing book and fails the stream when none is left whole.
std::ostream& operator<<(std::ostream& out, const Book& book);
std::istream& operator>>(std::istream& in, Book& book);

}  // namespace folianto
