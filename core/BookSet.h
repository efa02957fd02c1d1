#pragma once

#include <set>

#include "Book.h"
#include "BookLess.h"

// The books of a catalogue or a search, at most one per title, in title order.
using BookSet = std::set<Book, BookLess>;
