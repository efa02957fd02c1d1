#pragma once

#include <string>

namespace folianto {

// A book's note split as a Goodreads import wrote it: "ISBN <number>", the year, the
// exclusive shelf other than read, "read <date>", "<rating> stars", the review and "private
// notes: <text>", the ones that were not empty joined by ", " in that order, such as
// "ISBN 9780441013593, 1965, to-read, 4 stars, Spice and sand". A note not in that form is all
// review. The parts joined again give the note byte for byte.
class GoodreadsNote {
public:
    explicit GoodreadsNote(const std::string& note);

    // 10 or 13 digits (the last of ten maybe X); empty when the note has none.
    std::string isbn;
    // Up to four digits, a minus before them for a year before the common era.
    std::string year;
    // A shelf's name as Goodreads writes it, lower case with a hyphen (to-read,
    // currently-reading, did-not-finish).
    std::string shelf;
    // Digits with / or - between them, as Goodreads writes its dates (2023/04/01).
    std::string dateRead;
    // 1 to 5, the digit before " stars".
    std::string rating;
    std::string review;
    std::string privateNotes;
};

}  // namespace folianto
