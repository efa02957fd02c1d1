#pragma once

#include "core/Book.h"
#include "core/BookSet.h"
#include "database/Arrival.h"

namespace folianto {

class GenreCounts;

// One book added to the catalogue, refused when the catalogue holds its title by the time it
// is put (another window's book of that title stays).
class OneBookAdded : public Arrival {
public:
    OneBookAdded(const Book& book, BookSet& catalogue, GenreCounts& genreCounts);

    bool put() override;
    void takeBack() override;

private:
    const Book& book;
    BookSet& catalogue;
    GenreCounts& genreCounts;
    BookSet::iterator position;
    bool insertedHere = false;
};

}  // namespace folianto
