#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace folianto {

// What waitUntil does between two looks at its condition: it waits a little for what brings the
// condition about, or does that work itself (runs a main loop, reads a display's events).
using Pause = std::function<void()>;

// Sleeps 20 ms: for a condition that another process or thread brings about.
void sleepBriefly();

// Waits until the condition holds, looking at it again after each pause. The limit of 30
// seconds only keeps a broken run from hanging; it is no timing. The failure names what was
// awaited, in words that complete "waited 30 s for ...".
::testing::AssertionResult waitUntil(const std::string& awaited,
                                     const std::function<bool()>& condition,
                                     const Pause& pause = sleepBriefly);

}  // namespace folianto
