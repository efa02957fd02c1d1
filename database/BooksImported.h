#pragma once

#include <cstddef>
#include <vector>

#include "core/BookSet.h"
#include "database/Arrival.h"

namespace folianto {

// Books imported in one save: their nodes move into the catalogue, no book copied; of a title
// held already, the book held stays and the imported one stays in books.
class BooksImported : public Arrival {
public:
    explicit BooksImported(BookSet& books);

    bool put(HeldCatalogue& catalogue) override;
    void takeBack(HeldCatalogue& catalogue) override;
    // How many books the last put added.
    std::size_t added() const;

private:
    BookSet& books;
    // Should the save fail or have to merge again, the books move back: all of them (swapped)
    // into an empty catalogue, else those that went in.
    bool swapped = false;
    std::vector<BookSet::iterator> arrived;
    std::size_t count = 0;
};

}  // namespace folianto
