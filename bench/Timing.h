#pragma once

#include <chrono>
#include <vector>

namespace folianto {

namespace bench {

// The clock every benchmark of the program times with.
using Clock = std::chrono::steady_clock;

// The milliseconds from start until now.
double millisecondsSince(Clock::time_point start);

// The middle of a run's times (the upper one of an even count); 0 for no times.
double median(std::vector<double> values);

} // namespace bench

}  // namespace folianto
