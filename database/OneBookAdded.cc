#include "database/OneBookAdded.h"

#include <tuple>

#include "database/GenreCounts.h"

namespace folianto {

OneBookAdded::OneBookAdded(const Book& book, BookSet& catalogue, GenreCounts& genreCounts)
    : book(book), catalogue(catalogue), genreCounts(genreCounts), position(catalogue.end()) {}

bool OneBookAdded::put() {
    std::tie(position, insertedHere) = catalogue.insert(book);
    if (insertedHere) // else the file holds the title now: another window's book stays
        genreCounts.add(book.at(Book::keys()[Book::genre]));
    return insertedHere;
}

void OneBookAdded::takeBack() {
    if (!insertedHere)
        return;
    genreCounts.remove(position->at(Book::keys()[Book::genre]));
    catalogue.erase(position);
    insertedHere = false;
}

}  // namespace folianto
