#pragma once

#include "core/BookSet.h"

namespace folianto {

// Whether two sets hold the same books with the same four values each, in the same order: a
// set's own comparison tells books apart by title only.
struct SameBooks {
    bool operator()(const BookSet& a, const BookSet& b) const;
};

}  // namespace folianto
