#include "database/Merge.h"

#include "core/SameBooks.h"

namespace folianto {

void Merge::removed(const Book& book) {
    removedHere.erase(book);
    removedHere.insert(book);
}

bool Merge::nothingRemoved() const {
    return removedHere.empty();
}

void Merge::written() {
    removedHere.clear();
}

bool Merge::takeIn(BookSet& catalogue, BookSet& fileBooks) {
    for (auto removed = removedHere.begin(); removed != removedHere.end();) {
        auto found = fileBooks.find(*removed);
        if (found == fileBooks.end()) {
            // Gone from the file too: a book of that title saved later by anyone stays.
            removed = removedHere.erase(removed);
        } else if (!found->sameValues(*removed)) {
            // Changed there since it was deleted here: the change wins, the book stays.
            removed = removedHere.erase(removed);
        } else {
            fileBooks.erase(found);
            ++removed;
        }
    }
    bool changed = !SameBooks()(catalogue, fileBooks);
    catalogue.swap(fileBooks);
    return changed;
}

}  // namespace folianto
