#include "core/PollingWaiter.h"

#include <poll.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace folianto {

SearchWaiter::Event PollingWaiter::wait(int fd, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Event::timeUp;
        // Rounded up, so that a wake-up just before the deadline does not spin.
        pollfd watched{fd, POLLIN, 0};
        int ready = ::poll(&watched, 1, static_cast<int>(left.count()) + 1);
        if (ready > 0)
            return Event::readable;
        // A signal (EINTR) is no event: the loop waits again for the time left.
        if (ready < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll");
    }
}

}  // namespace folianto
