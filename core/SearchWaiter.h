#pragma once

#include <chrono>

namespace folianto {

// How a search that runs in a process of its own is waited for. Whoever runs the search
// passes one in: PollingWaiter polls the descriptor with nothing else running; the window's
// MainLoopWaiter keeps GLib's main loop running meanwhile, so that the window redraws and its
// quit button still works.
class SearchWaiter {
public:
    using Clock = std::chrono::steady_clock;

    enum class Event {
        readable, // fd has data, or its writer is gone
        timeUp,   // the deadline passed first
        stopped,  // the user asked to stop (for example by quitting)
    };

    SearchWaiter() = default;
    SearchWaiter(const SearchWaiter&) = delete;
    SearchWaiter& operator=(const SearchWaiter&) = delete;
    virtual ~SearchWaiter();

    // Returns as soon as one of the events has happened.
    virtual Event wait(int fd, Clock::time_point deadline) = 0;
};

}  // namespace folianto
