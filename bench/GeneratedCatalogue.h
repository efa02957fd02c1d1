#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/Book.h"

namespace folianto {

namespace bench {

// Writes a catalogue file of `size` books with distinct titles, in title order as a save
// leaves it, about 60 bytes a book. Titles, authors, genres and notes are drawn from word
// lists with a fixed seed, so the same size always gives the same bytes. Titles share words,
// so a word pattern finds a modest part of the catalogue.
// With inTitleOrder false, the same titles come in a shuffled order (also fixed), as in a
// file written by hand or by another program.
void writeCatalogue(const std::string& path, std::size_t size, bool inTitleOrder = true);

// `count` titles spread evenly over a catalogue file, in file order.
std::vector<std::string> sampleTitles(const std::string& path, std::size_t count);

// The title pattern of the one-field search. It occurs in titles only, so that over the
// catalogue file `grep -c` counts exactly the books the search finds.
const std::string& oneFieldPattern();

// A query with the one-field pattern as its title and nothing else.
Book oneFieldQuery();

// A query with a pattern in each of the four fields.
Book fourFieldQuery();

} // namespace bench

}  // namespace folianto
