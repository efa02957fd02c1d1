#pragma once

#include <exception>
#include <functional>
#include <thread>

namespace folianto {

// A piece of work run beside the caller in a thread of its own, or in the caller's thread when
// the system gives no thread (std::thread's constructor throws std::system_error) or the work
// is too small to be worth one. It is waited for, at the latest, when the JoinedThread goes,
// on every way out of the scope that holds it, so that the work may use what that scope holds.
class JoinedThread {
public:
    // Starts work in a thread when inThread, and otherwise or without a thread runs it here,
    // before the constructor returns: what it throws then comes out of the constructor.
    explicit JoinedThread(std::function<void()> work, bool inThread = true);
    // Without a thread, runs instead here rather than the work.
    JoinedThread(std::function<void()> work, std::function<void()> instead);
    // Waits for the work. What it threw in its thread, if join() did not take that, ends the
    // program, as an exception that leaves a std::thread does.
    ~JoinedThread();
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

    // Whether the work runs (or ran) in a thread of its own.
    bool threaded() const;
    // Waits for the work, and throws what it threw in its thread; after the first call, and
    // for work run here, returns at once.
    void join();

private:
    JoinedThread(std::function<void()> work, bool inThread, const std::function<void()>& instead);
    // The work in its thread, its exception kept for join.
    void run() noexcept;

    std::function<void()> work;
    std::exception_ptr failure;
    bool started = false;
    std::thread thread;
};

} // namespace folianto
