/*
 * Forks a child that sets its process limit to zero, tries a thread to see that the limit holds,
 * and only then runs the body. The parent polls for the child's end and translates its wait
 * status.
 */
#include "tests/support/WithoutThreads.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "tests/support/WaitUntil.h"

namespace folianto {

namespace {

// An unprivileged user, for a root that the limit would not hold.
constexpr uid_t nobody = 65534;

[[noreturn]] void serve(const std::function<int()>& body) {
    // The group is changed first: after setuid the process no longer has the privilege to do it.
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
        ::_exit(childFailed & 0xff);
    const struct rlimit none = {0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0)
        ::_exit(childFailed & 0xff);
    try {
        std::thread([] {}).join();
        ::_exit(threadsStarted);
    } catch (const std::system_error&) {
        // Refused, as wanted.
    }
    ::_exit(body());
}

} // namespace

int runWithoutThreads(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return childFailed;
    if (pid == 0)
        serve(body);
    int status = 0;
    const bool ended = waitUntil("the child without threads to end",
                                 [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    // SIGKILL cannot be caught, so the blocking waitpid that follows returns and leaves no zombie.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return childFailed;
    }
    // An exit status keeps eight bits, so childFailed (-1) arrives as 255 and is turned back here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == (childFailed & 0xff))
        return childFailed;
    return WEXITSTATUS(status);
}

} // namespace folianto
