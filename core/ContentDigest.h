#pragma once

#include <cstdint>
#include <string_view>

namespace folianto {

// The digest that tells whether a file's bytes changed, where the status a file system shows
// cannot: 64 bits, so that two different contents of one file meet by chance once in 2^64
// looks. The catalogue's reads and saves digest whole files with it, the window's look at a
// shared folder's file the ends of one.
namespace contentDigest {

std::uint64_t of(std::string_view bytes);

} // namespace contentDigest

} // namespace folianto
