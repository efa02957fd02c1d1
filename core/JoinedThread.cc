/*
 * Runs the work in a new thread or inside the constructor; run() stores what the work throws in
 * its thread, join() hands that on, and the destructor waits, then terminates if it is still
 * stored.
 */
#include "core/JoinedThread.h"

#include <system_error>
#include <utility>

namespace folianto {

JoinedThread::JoinedThread(std::function<void()> work, bool inThread)
    : JoinedThread(std::move(work), inThread, nullptr) {}

JoinedThread::JoinedThread(std::function<void()> work, std::function<void()> instead)
    : JoinedThread(std::move(work), true, instead) {}

JoinedThread::JoinedThread(std::function<void()> work, bool inThread,
                           const std::function<void()>& instead)
    : work(std::move(work)) {
    if (inThread) {
        try {
            thread = std::thread([this] { run(); });
            started = true;
            return;
        } catch (const std::system_error&) {
            // No room for a thread: the work is done here instead.
        }
    }
    // The parameter work has been moved from, so this->work names the member that holds the
    // callable.
    if (instead)
        instead();
    else
        this->work();
}

JoinedThread::~JoinedThread() {
    if (thread.joinable())
        thread.join();
    if (failure)
        std::terminate();
}

bool JoinedThread::threaded() const {
    return started;
}

void JoinedThread::join() {
    if (thread.joinable())
        thread.join();
    // Clearing failure as it is thrown lets a later join() return and keeps the destructor from
    // terminating.
    if (failure)
        std::rethrow_exception(std::exchange(failure, nullptr));
}

void JoinedThread::run() noexcept {
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace folianto
