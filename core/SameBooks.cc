/*
 * Compares sizes, then walks both sets in step up to the first differing pair.
 */
#include "core/SameBooks.h"

namespace folianto {

bool SameBooks::operator()(const BookSet& a, const BookSet& b) const {
    if (a.size() != b.size())
        return false;
    // Equal sizes let a's end bound both iterators.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!i->sameValues(*j))
            return false;
    return true;
}

}  // namespace folianto
