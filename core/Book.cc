/*
 * Keeps a book's four texts in an array and reaches them by field name. Each access by key, from
 * get and at to the comparisons, goes through Fields to position(), which turns the name into an
 * index or throws. The names come from the single array in keys(), whose order is also that of the
 * values.
 */
#include "core/Book.h"

#include <utility>

namespace folianto {

namespace {

// Where a field name's value stands; throws InvalidKeyError for any other name.
std::size_t position(const std::string& key) {
    const auto& names = Book::keys();
    // Callers mostly pass the names themselves: found without comparing a byte.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (&key == &names[i])
            return i;
    // A key built elsewhere, such as a std::string("genre"), has another address and is found here
    // by its text, at index 2.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (key == names[i])
            return i;
    throw Book::InvalidKeyError(key);
}

} // namespace

Book::InvalidKeyError::InvalidKeyError(const std::string& key) noexcept
    : std::invalid_argument(key + " is an invalid element of a book") {}

Book::Book() : Book("", "", "", "") {}

Book::Book(const std::string& title, const std::string& author, const std::string& genre,
           const std::string& note)
    : fields(title, author, genre, note) {}

Book::Book(std::string&& title, std::string&& author, std::string&& genre, std::string&& note)
    : fields(std::move(title), std::move(author), std::move(genre), std::move(note)) {}

const std::array<std::string, 4>& Book::keys() {
    // One array for the whole run: position() recognizes its strings by address, and BookLess
    // keeps a reference to one of them.
    static const std::array<std::string, 4> names = {"book", "author", "genre", "misc"};
    return names;
}

bool Book::sameValues(const Book& other) const {
    // Compares all four values, unlike BookLess, for which two books with the same title are
    // equivalent.
    for (const auto& key : keys())
        if (at(key) != other.at(key))
            return false;
    return true;
}

bool Book::empty() const {
    for (const auto& key : keys())
        if (!at(key).empty())
            return false;
    return true;
}

std::string Book::get(const std::string& key) const {
    return at(key);
}

const std::string& Book::at(const std::string& key) const {
    // The reference points into this book, so it must not outlive it; get returns a copy instead.
    return fields[key];
}

Book::Fields::Fields(const std::string& title, const std::string& author, const std::string& genre,
                     const std::string& note)
    : values{title, author, genre, note} {}

Book::Fields::Fields(std::string&& title, std::string&& author, std::string&& genre,
                     std::string&& note)
    : values{std::move(title), std::move(author), std::move(genre), std::move(note)} {}

std::string& Book::Fields::operator[](const std::string& key) {
    return values[position(key)];
}

const std::string& Book::Fields::operator[](const std::string& key) const {
    return values[position(key)];
}

}  // namespace folianto
