#include "Book.h"

Book::InvalidKeyError::InvalidKeyError(const std::string& key) noexcept
    : std::invalid_argument(key + " is an invalid element of a book") {}

Book::Book() : Book("", "", "", "") {}

Book::Book(const std::string& book, const std::string& author, const std::string& genre,
           const std::string& misc)
    : fields{{"book", book}, {"author", author}, {"genre", genre}, {"misc", misc}} {}

const std::array<std::string, 4>& Book::keys() {
    static const std::array<std::string, 4> names = {"book", "author", "genre", "misc"};
    return names;
}

std::string Book::get(const std::string& key) const {
    return at(key);
}

const std::string& Book::at(const std::string& key) const {
    auto found = fields.find(key);
    if (found == fields.end())
        throw InvalidKeyError(key);
    return found->second;
}
