#pragma once

#include <cstddef>

namespace folianto {

namespace bench {

// The largest resident set the process has had so far, in bytes (getrusage ru_maxrss).
std::size_t peakResidentBytes();

// The resident set now, in bytes (/proc/self/statm).
std::size_t residentBytes();

// Hands memory freed earlier back to the system, so that residentBytes() measures what is
// live rather than what the allocator keeps in reserve.
void releaseFreeMemory();

} // namespace bench

}  // namespace folianto
