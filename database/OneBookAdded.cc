/*
 * Inserts one book and keeps its position, so that takeBack() undoes exactly that insertion when a
 * save fails or must merge again.
 */
#include "database/OneBookAdded.h"

#include <tuple>

#include "database/HeldCatalogue.h"

namespace folianto {

OneBookAdded::OneBookAdded(const Book& book) : book(book) {}

bool OneBookAdded::put(HeldCatalogue& catalogue) {
    std::tie(position, insertedHere) = catalogue.books.insert(book);
    if (insertedHere) // else the file holds the title now: another window's book stays
        catalogue.genreCounts.add(book.at(Book::keys()[Book::genre]));
    return insertedHere;
}

void OneBookAdded::takeBack(HeldCatalogue& catalogue) {
    if (!insertedHere)
        return;
    // The genre is read through position, so this comes before the erase that invalidates it.
    catalogue.genreCounts.remove(position->at(Book::keys()[Book::genre]));
    catalogue.books.erase(position);
    insertedHere = false;
}

}  // namespace folianto
