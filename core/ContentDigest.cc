#include "core/ContentDigest.h"

#include <functional>

namespace folianto {

std::uint64_t contentDigest::of(std::string_view bytes) {
    // The standard library's string hash reads eight bytes a step: a digest of a million
    // books' 60 MB costs a save or a reading a few milliseconds.
    return static_cast<std::uint64_t>(std::hash<std::string_view>()(bytes));
}

} // namespace folianto
