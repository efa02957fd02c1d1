#include "database/file/SignalHold.h"

#include <pthread.h>

#include "core/EndingSignals.h"

namespace folianto {

SignalHold::SignalHold() {
    const sigset_t set = endingSignals::set();
    // pthread_sigmask(): the thread's own mask, which is the process's in a single thread.
    ::pthread_sigmask(SIG_BLOCK, &set, &previous);
}

SignalHold::~SignalHold() {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace folianto
