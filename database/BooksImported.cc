#include "database/BooksImported.h"

#include <iterator>

#include "database/GenreCounts.h"

namespace folianto {

BooksImported::BooksImported(BookSet& books, BookSet& catalogue, GenreCounts& genreCounts)
    : books(books), catalogue(catalogue), genreCounts(genreCounts) {}

bool BooksImported::put() {
    before = catalogue.size();
    if (catalogue.empty()) {
        catalogue.swap(books);
        swapped = true;
    } else {
        // Node by node, both in title order: each goes in beside the books it follows.
        auto place = catalogue.begin();
        for (auto book = books.begin(); book != books.end();) {
            while (place != catalogue.end() && BookLess()(*place, *book))
                ++place;
            if (place != catalogue.end() && !BookLess()(*book, *place)) {
                ++book;
                continue;
            }
            auto next = std::next(book);
            arrived.push_back(catalogue.insert(place, books.extract(book)));
            book = next;
        }
    }
    genreCounts.forget();
    return true;
}

void BooksImported::takeBack() {
    if (swapped)
        catalogue.swap(books);
    for (auto book : arrived)
        books.insert(catalogue.extract(book));
    swapped = false;
    arrived.clear();
    genreCounts.forget();
}

std::size_t BooksImported::added() const {
    return catalogue.size() - before;
}

}  // namespace folianto
