/*
 * Measures elapsed steady-clock time and picks the middle of several results.
 */
#include "bench/Timing.h"

#include <algorithm>

namespace folianto {

double bench::millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy; of four times it returns index 2.
double bench::median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace folianto
