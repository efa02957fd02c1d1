#pragma once

#include "core/BookSet.h"
#include "database/GenreCounts.h"

namespace folianto {

// The catalogue a database holds in memory: its books, and the genres counted in them as
// books come and go. The database owns it; what changes it (a load, a merge, an arrival) is
// handed it for that call.
struct HeldCatalogue {
    BookSet books;
    GenreCounts genreCounts;
};

}  // namespace folianto
