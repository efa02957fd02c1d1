#pragma once

#include <functional>

namespace folianto {

// What a body run without threads ended with: its exit code, or one of these.
enum WithoutThreadsEnd {
    // The system started a thread all the same (a user it does not limit): nothing was run.
    threadsStarted = 77,
    // The child did not end by itself (a signal, no child to be had, or still running after
    // waitUntil's limit, when it is killed).
    childFailed = -1,
};

// Runs body in a child process in which the kernel refuses every new thread, as it does where
// a user has run out of processes: its user (nobody, when it is root) may have no more
// processes (RLIMIT_NPROC 0). Returns body's result, as the child's exit code (0 to 76).
int runWithoutThreads(const std::function<int()>& body);

} // namespace folianto
