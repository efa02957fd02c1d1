/*
 * Polls a condition against a deadline on the steady clock, which setting the system time does not
 * move.
 */
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <thread>

namespace folianto {

namespace {

constexpr auto limit = std::chrono::seconds(30);

} // namespace

void sleepBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

::testing::AssertionResult waitUntil(const std::string& awaited,
                                     const std::function<bool()>& condition, const Pause& pause) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline: one that already holds needs no pause, and one
    // met during the last pause still succeeds.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure()
                   << "waited " << limit.count() << " s for " << awaited << ", in vain";
        pause();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace folianto
