#pragma once

#include "core/SearchWaiter.h"

namespace folianto {

// Waits with poll(): nothing else runs meanwhile, and nothing stops the wait but the deadline.
class PollingWaiter : public SearchWaiter {
public:
    Event wait(int fd, Clock::time_point deadline) override;
};

}  // namespace folianto
