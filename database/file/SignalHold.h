#pragma once

#include <signal.h>

namespace folianto {

// Holds (blocks) SIGINT, SIGTERM and SIGHUP in the calling thread while the object lives, so
// that none of them can end the process in the middle of work that must not be cut, such as
// a catalogue rewritten in place. One that arrives meanwhile stays pending and acts once the
// hold ends: a run that lets it end the process ends after the work, never inside it.
class SignalHold {
public:
    SignalHold();
    // Puts back the signal mask as it was, which may hold them still.
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t previous;
};

}  // namespace folianto
