/*
 * Starts a dbus-daemon that forks away and prints its address, then its pid; without both the
 * address stays empty. The destructor ends it by that pid.
 */
#include "tests/app/SessionBus.h"

#include <signal.h>

#include <sstream>

#include "tests/app/ProgramTest.h"

namespace folianto {

namespace program {

SessionBus::SessionBus() {
    std::istringstream printed(
        output("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null"));
    if (!(std::getline(printed, address) && printed >> pid))
        address.clear();
}

SessionBus::~SessionBus() {
    if (pid > 0)
        ::kill(pid, SIGTERM);
}

} // namespace program

}  // namespace folianto
