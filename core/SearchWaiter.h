#pragma once

#include <chrono>

// How a search that runs in a process of its own is waited for. The default polls the
// descriptor; the window installs one that keeps its main loop running meanwhile, so that it
// redraws and its quit button still works.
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

    // The waiter that searches use now: the one installed last, or the polling default.
    static SearchWaiter& current();
    // Makes waiter the one searches use; nullptr restores the default.
    static void install(SearchWaiter* waiter);
};
