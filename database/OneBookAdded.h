#pragma once

#include "core/Book.h"
#include "core/BookSet.h"
#include "database/Arrival.h"

namespace folianto {

// One book added to the catalogue, refused when the catalogue holds its title by the time it
// is put (another window's book of that title stays).
class OneBookAdded : public Arrival {
public:
    explicit OneBookAdded(const Book& book);

    bool put(HeldCatalogue& catalogue) override;
    void takeBack(HeldCatalogue& catalogue) override;

private:
    const Book& book;
    BookSet::iterator position;
    bool insertedHere = false;
};

}  // namespace folianto
