#pragma once

#include <signal.h>

#include <chrono>

namespace folianto {

// The signals that end a run: SIGTERM (logout, shutdown), SIGHUP (the terminal closed) and
// SIGINT (Ctrl+C). The window holds them for its main loop to read; while the program waits
// for another program (for the folder's lock, or for a writer of the catalogue), one of them
// ends the wait at once, and every later wait too, so that the run ends promptly and says
// that its save failed.
namespace endingSignals {

// SIGTERM, SIGHUP and SIGINT.
sigset_t set();
// Whether one has come: held and pending now, or taken from where it was held earlier.
bool arrived();
// One was taken (read from a signalfd): from now on, every wait ends at once.
void taken();
// Sleeps until the given time, or until one has come, whichever is first; false when one
// has come.
bool sleepUntil(std::chrono::steady_clock::time_point until);

} // namespace endingSignals

}  // namespace folianto
