#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/GenreSet.h"

namespace folianto {

class SearchWaiter;

// The catalogue as the controller sees it.
class Database {
public:
    // A file the database cannot use. The database throws it with its kind and values, as
    // CatalogueFailure (core/CatalogueFailure.h).
    class Error : public std::runtime_error {
    public:
        explicit Error(const std::string& message) noexcept;
    };

    Database() = default;
    virtual ~Database();

    // False, and nothing changes, when a book with the same title is already held.
    virtual bool add(const Book& book) = 0;
    // Adds, in one save, every book of books whose title is not held yet; the books that went
    // in leave books, those whose title was held stay there. Returns how many went in. All or
    // nothing: when the save fails, Database::Error, and the catalogue and books are as they
    // were.
    virtual std::size_t addAll(BookSet& books) = 0;
    // Removes the book with the same title; returns how many went (0 or 1).
    virtual std::size_t remove(const Book& book) = 0;
    virtual void save() = 0;
    // Takes in what another program saved to the file since this database last read or wrote
    // it, less the books deleted here since that it holds unchanged; true when the catalogue
    // changed. Throws Database::Error when the file changed but cannot be read (or is still
    // being written); the catalogue stays as it was.
    virtual bool reload() = 0;
    // Waits through the waiter told last (setSearchWaiter).
    virtual BookSet search(const Book& query) = 0;
    virtual BookSet books() = 0;
    virtual GenreSet genres() = 0;

    // The book held with the same title as book, if any, its four values as held.
    virtual std::optional<Book> held(const Book& book) const = 0;
    // The books held, read in place without a copy: valid until the catalogue next changes.
    virtual const BookSet& heldBooks() const = 0;
    // The searches from now on wait through waiter, which must outlive that use; nullptr
    // makes them poll, with nothing else running meanwhile (PollingWaiter), as they do until
    // a waiter is given.
    virtual void setSearchWaiter(SearchWaiter* waiter) = 0;
    // The file that a save writes to now: the catalogue file with its symbolic links followed
    // as a save follows them; empty when they cannot be followed.
    virtual std::string fileSavedTo() = 0;
    // Writes the books held to a CSV file at path in the layout named format ("folianto" or
    // "goodreads", as `--format` names them; Folianto's own for any other name), crash-safe;
    // returns how many. Throws TransferFailure when the file cannot be written or is the
    // catalogue file itself.
    virtual std::size_t exportBooks(const std::string& path, const std::string& format) = 0;
};

}  // namespace folianto
