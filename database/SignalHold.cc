#include "database/SignalHold.h"

#include <pthread.h>

#include <initializer_list>

SignalHold::SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, number);
    // pthread_sigmask(): the thread's own mask, which is the process's in a single thread.
    ::pthread_sigmask(SIG_BLOCK, &set, &previous);
}

SignalHold::~SignalHold() {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
