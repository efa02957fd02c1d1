#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace folianto {

// One book of the catalogue: four named texts, the title, the author, the genre and the note,
// whose keys are "book", "author", "genre" and "misc".
// A book is built whole and never changed afterwards, except by the catalogue file's reader.
class Book {
public:
    class InvalidKeyError : public std::invalid_argument {
    public:
        explicit InvalidKeyError(const std::string& key) noexcept;
    };

    Book();
    Book(const std::string& title, const std::string& author, const std::string& genre,
         const std::string& note);
    // The same, taking the texts over rather than copying them.
    Book(std::string&& title, std::string&& author, std::string&& genre, std::string&& note);

    // Where each field stands in keys(), the order of the catalogue file's lines:
    // keys()[Book::genre] is the genre's key, "genre"; keys()[Book::title] is "book" and
    // keys()[Book::note] is "misc".
    static constexpr std::size_t title = 0;
    static constexpr std::size_t author = 1;
    static constexpr std::size_t genre = 2;
    static constexpr std::size_t note = 3;

    // The four field names, in the order of the catalogue file's lines: "book", "author",
    // "genre" and "misc".
    static const std::array<std::string, 4>& keys();

    // A copy of the value stored under key; throws InvalidKeyError for any other key.
    std::string get(const std::string& key) const;

    // The same value without the copy, for the hot paths (ordering, search, file writing).
    const std::string& at(const std::string& key) const;

    // Whether both hold the same four values (a set of books tells them apart by title only).
    bool sameValues(const Book& other) const;

    // Whether all four values are empty: as a search's query, such a book lists the whole
    // catalogue.
    bool empty() const;

    // Reads one record of the catalogue file (four lines) into an existing book; defined
    // with the file's writer.
    friend std::istream& operator>>(std::istream& in, Book& book);

private:
    // The four values in the order of keys(), reached by field name as well. Four strings
    // side by side cost a fraction of a map's four nodes, and finding a name is four short
    // comparisons at most.
    class Fields {
    public:
        Fields(const std::string& title, const std::string& author, const std::string& genre,
               const std::string& note);
        Fields(std::string&& title, std::string&& author, std::string&& genre, std::string&& note);
        // The value under key; throws InvalidKeyError for any other key.
        std::string& operator[](const std::string& key);
        const std::string& operator[](const std::string& key) const;

    private:
        std::array<std::string, 4> values;
    };
    Fields fields;
};

}  // namespace folianto
