/*
 * Peels the known parts off the front of a note in a fixed order, each by a strict test of its
 * form, and leaves what remains as review and private notes. A part that fails its test is not
 * consumed, so the next test sees the same text and a note with no known parts ends up whole in
 * the review.
 */
#include "database/exchange/GoodreadsNote.h"

#include <cstddef>
#include <string_view>

namespace folianto {

namespace {

// False for empty text, which lets isDate and isShelf call front() and back() after it.
bool allOf(std::string_view text, std::string_view bytes) {
    return !text.empty() && text.find_first_not_of(bytes) == std::string_view::npos;
}

bool isIsbn(std::string_view text) {
    if (text.size() == 13)
        return allOf(text, "0123456789");
    return text.size() == 10 && allOf(text.substr(0, 9), "0123456789") &&
           allOf(text.substr(9), "0123456789Xx");
}

bool isYear(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return text.size() <= 4 && allOf(text, "0123456789");
}

bool isDate(std::string_view text) {
    return allOf(text, "0123456789/-") && text.front() >= '0' && text.front() <= '9' &&
           text.back() >= '0' && text.back() <= '9';
}

bool isShelf(std::string_view text) {
    // The hyphen is required so that a one-word review such as "great" stays a review.
    return allOf(text, "abcdefghijklmnopqrstuvwxyz0123456789-_") && text.front() >= 'a' &&
           text.front() <= 'z' && text.find('-') != std::string_view::npos;
}

bool isRating(std::string_view text) {
    return text.size() == 7 && text[0] >= '1' && text[0] <= '5' && text.substr(1) == " stars";
}

} // namespace

GoodreadsNote::GoodreadsNote(const std::string& note) {
    std::string_view rest(note);
    // The next part, up to ", " or the end, when it is what take says, and rest past it.
    auto next = [&rest](std::string_view start, bool (*is)(std::string_view)) {
        const std::size_t end = rest.find(", ");
        std::string_view part = rest.substr(0, end);
        if (part.substr(0, start.size()) != start || !is(part.substr(start.size())))
            return std::string();
        // A part is never empty: a ", " at the end starts no review.
        if (end != std::string_view::npos && end + 2 == rest.size())
            return std::string();
        // Reached only on a match: for "1965, to-read" the year takes 4 bytes and the separator 2,
        // leaving "to-read".
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        return std::string(part.substr(start.size()));
    };
    // The order of these calls must match the order in which the parts were joined.
    isbn = next("ISBN ", isIsbn);
    year = next("", isYear);
    shelf = next("", isShelf);
    dateRead = next("read ", isDate);
    rating = next("", isRating);
    if (!rating.empty())
        rating.resize(1);
    // The private notes come last, after the review if there is one; never empty either.
    constexpr std::string_view notesStart = "private notes: ";
    std::size_t notesAt =
        rest.substr(0, notesStart.size()) == notesStart ? 0 : rest.find(", private notes: ");
    if (notesAt != std::string_view::npos) {
        // The 2 skips the ", " before the label, which is there only when a review precedes it.
        const std::size_t textAt = notesAt + (notesAt == 0 ? 0 : 2) + notesStart.size();
        // With no text after the label, the label stays in the review, so no byte is lost.
        if (textAt < rest.size()) {
            privateNotes = rest.substr(textAt);
            rest = rest.substr(0, notesAt);
        }
    }
    review = rest;
}

}  // namespace folianto
