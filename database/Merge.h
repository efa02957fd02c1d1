#pragma once

#include "core/Book.h"
#include "core/BookSet.h"

namespace folianto {

// What becomes of the catalogue when another program saved the file since it was last read
// or written here: the file's books as it holds them, less the books deleted here since the
// last save that it still holds with the same four values. A book changed there stays.
class Merge {
public:
    // This book, as the catalogue held it, was deleted here.
    void removed(const Book& book);
    // Nothing was deleted here since the file was last written here.
    bool nothingRemoved() const;
    // The file was written here: the deletions are in it.
    void written();
    // Makes catalogue the merge of fileBooks (left with what they no longer need); true when
    // that changed the catalogue.
    bool takeIn(BookSet& catalogue, BookSet& fileBooks);

private:
    // The books removed here since the file was last written here, as this database held
    // them: the deletions that the next save is to make in whatever the file then holds.
    BookSet removedHere;
};

}  // namespace folianto
