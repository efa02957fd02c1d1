#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "core/BookSet.h"
#include "core/GenreSet.h"

namespace folianto {

// The genres in use in a catalogue and how many books have each, kept as books come and go
// so that each refresh of the window need not go through every book. Counted afresh from the
// whole catalogue after forget(), as after a load or a merge.
class GenreCounts {
public:
    // The genres in use in books, counted from them when forgotten since.
    const GenreSet& of(const BookSet& books);
    // A book with this genre came into the catalogue, or went; nothing while forgotten.
    void add(const std::string& genre);
    void remove(const std::string& genre);
    // The catalogue changed wholesale: the next of() counts again.
    void forget();

private:
    std::map<std::string, std::size_t> counts;
    GenreSet inUse;
    bool counted = false;
};

}  // namespace folianto
