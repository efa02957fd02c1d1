#pragma once

#include <set>

#include "core/Book.h"
#include "core/BookLess.h"

namespace folianto {

// The books of a catalogue or a search, at most one per title, in title order.
using BookSet = std::set<Book, BookLess>;

}  // namespace folianto
