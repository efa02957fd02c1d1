#pragma once

#include <set>
#include <string>

namespace folianto {

// The distinct genre texts of a catalogue, in byte order.
using GenreSet = std::set<std::string>;

}  // namespace folianto
