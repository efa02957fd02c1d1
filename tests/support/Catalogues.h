#pragma once

#include <string>

namespace folianto {

// Small catalogue files that several tests start from, in the file's own format (four lines
// per book) and in title order, as the program writes them.

// Beowulf (no author or genre), Dune and Emma (with a year in its last line).
extern const char* const beowulfDuneEmma;

// Dune and Emma (with "first" in its last line).
extern const std::string duneEmma;

}  // namespace folianto
