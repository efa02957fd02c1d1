#include "core/EndingSignals.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace folianto {

namespace {

std::atomic<bool> seen{false};

// How often a wait looks for a signal held: a pending signal shows in sigpending() only.
constexpr std::chrono::milliseconds lookEvery{10};

constexpr int ending[] = {SIGTERM, SIGHUP, SIGINT};

} // namespace

sigset_t endingSignals::set() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int number : ending)
        sigaddset(&signals, number);
    return signals;
}

bool endingSignals::arrived() {
    if (seen.load())
        return true;
    // A signal held (blocked) in every thread stays pending for the process until the main
    // loop reads it; one not held has already acted.
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) != 0)
        return false;
    for (int number : ending)
        if (sigismember(&pending, number) == 1) {
            seen.store(true);
            return true;
        }
    return false;
}

void endingSignals::taken() {
    seen.store(true);
}

bool endingSignals::sleepUntil(std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (arrived())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, lookEvery));
    }
}

}  // namespace folianto
