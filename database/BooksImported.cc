/*
 * Moves set nodes from the imported books into the catalogue, and back when the save does not go
 * through. put() records whether it swapped the sets or moved single nodes, and takeBack() undoes
 * exactly that, so it has to run before put() is called again.
 */
#include "database/BooksImported.h"

#include <iterator>

#include "database/HeldCatalogue.h"

namespace folianto {

BooksImported::BooksImported(BookSet& books) : books(books) {}

bool BooksImported::put(HeldCatalogue& catalogue) {
    if (catalogue.books.empty()) {
        catalogue.books.swap(books);
        swapped = true;
        count = catalogue.books.size();
    } else {
        // Node by node, both in title order: each goes in beside the books it follows.
        auto place = catalogue.books.begin();
        for (auto book = books.begin(); book != books.end();) {
            while (place != catalogue.books.end() && BookLess()(*place, *book))
                ++place;
            // Neither title sorts before the other, so they are equal. With A and C held, an
            // imported B goes in before C, while an imported C stays behind.
            if (place != catalogue.books.end() && !BookLess()(*book, *place)) {
                ++book;
                continue;
            }
            // Found before extract(), after which book no longer leads on through books.
            auto next = std::next(book);
            arrived.push_back(catalogue.books.insert(place, books.extract(book)));
            book = next;
        }
        count = arrived.size();
    }
    catalogue.genreCounts.forget();
    return true;
}

void BooksImported::takeBack(HeldCatalogue& catalogue) {
    if (swapped)
        catalogue.books.swap(books);
    for (auto book : arrived)
        books.insert(catalogue.books.extract(book));
    swapped = false;
    arrived.clear();
    catalogue.genreCounts.forget();
}

std::size_t BooksImported::added() const {
    return count;
}

}  // namespace folianto
