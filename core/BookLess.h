#pragma once

namespace folianto {

class Book;

// Orders books by their titles, byte by byte (each byte unsigned), a prefix first.
struct BookLess {
    bool operator()(const Book& a, const Book& b) const;
};

}  // namespace folianto
