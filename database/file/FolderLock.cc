#include "database/file/FolderLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "core/EndingSignals.h"
#include "database/file/FileReplacer.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// How long one blocking try lasts before the wait looks at the deadline and for a signal.
constexpr std::chrono::milliseconds tryFor{20};

// The signal that ends one try: a real-time one, which nothing else in the program uses.
int tryEnds() {
    return SIGRTMIN + 3;
}

void endTry(int) {
    // Nothing to do: the signal only makes flock() return with EINTR.
}

// A timer (POSIX timer_create) that sends tryEnds() to the calling thread alone (Linux's
// SIGEV_THREAD_ID), so that its blocking flock() returns with EINTR.
class TryTimer {
public:
    TryTimer() {
        static std::once_flag handled;
        std::call_once(handled, [] {
            struct sigaction action {};
            action.sa_handler = &endTry;
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0; // no SA_RESTART: the interrupted call returns
            ::sigaction(tryEnds(), &action, nullptr);
        });
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = tryEnds();
        event._sigev_un._tid = ::gettid();
        made = ::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
    }
    ~TryTimer() {
        if (made)
            ::timer_delete(timer);
    }
    TryTimer(const TryTimer&) = delete;
    TryTimer& operator=(const TryTimer&) = delete;

    // Sends the signal once, after that long; false when there is no timer.
    bool after(std::chrono::steady_clock::duration wait) {
        const auto ns = std::max<long long>(
            1, std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count());
        struct itimerspec when {};
        when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        return made && ::timer_settime(timer, 0, &when, nullptr) == 0;
    }
    void stop() {
        struct itimerspec never {};
        if (made)
            ::timer_settime(timer, 0, &never, nullptr);
    }

private:
    timer_t timer{};
    bool made = false;
};

} // namespace

FolderLock::FolderLock(SystemCalls& calls, const std::string& path,
                       std::chrono::steady_clock::time_point deadline)
    : calls(calls),
      fd(calls.open(FileReplacer::directoryOf(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)) {
    if (fd < 0)
        return;
    if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0)
        return;
    // flock() (from BSD, in Linux and glibc) on the folder's descriptor. Held elsewhere, it is
    // waited for in the kernel's queue, a try at a time: a wait without end would be deaf to
    // the signals the window holds for its main loop.
    TryTimer timer;
    for (;;) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            break; // a file system without locks
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || endingSignals::arrived()) {
            heldElsewhere = true;
            break;
        }
        const auto wait = std::min<std::chrono::steady_clock::duration>(deadline - now, tryFor);
        int result;
        if (timer.after(wait)) {
            result = calls.flock(fd, LOCK_EX);
            const int error = errno;
            timer.stop();
            errno = error;
        } else { // no timer to end a blocking try
            result = calls.flock(fd, LOCK_EX | LOCK_NB);
            if (result != 0 && errno == EWOULDBLOCK)
                endingSignals::sleepUntil(now + wait);
        }
        if (result == 0)
            return;
    }
    calls.close(fd);
    fd = -1;
}

FolderLock::~FolderLock() {
    if (fd >= 0)
        calls.close(fd); // releases the lock
}

bool FolderLock::busy() const {
    return heldElsewhere;
}

}  // namespace folianto
