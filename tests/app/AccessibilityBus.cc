/*
 * Starts at-spi-bus-launcher on a private session bus and waits until the accessibility bus
 * answers there. A step that fails leaves its reason in missing instead of throwing, and the
 * destructor sets the environment back for programs without accessibility.
 */
#include "tests/app/AccessibilityBus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/app/ProgramTest.h"

namespace folianto {

namespace program {

AccessibilityBus::AccessibilityBus(const std::string& launcherLog) {
    if (session.address.empty()) {
        missing = "no session bus";
        return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address.c_str(), 1);
    ::unsetenv("NO_AT_BRIDGE");
    launcher = ::fork();
    // The child leaves by _exit when it cannot run the launcher, so that the test's own exit
    // handlers do not run twice.
    if (launcher == 0) {
        if (!std::freopen(launcherLog.c_str(), "w", stdout))
            ::_exit(127);
        ::execl("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher", "--launch-immediately",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (!waitUntil("the accessibility bus", [] {
            return std::system("dbus-send --session --print-reply --dest=org.a11y.Bus "
                               "/org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1") == 0;
        }))
        missing = "no accessibility bus";
}

AccessibilityBus::~AccessibilityBus() {
    // Still -1 when there was no session bus or fork failed, and kill with -1 would signal every
    // process it may. The session bus, a member, goes after the launcher.
    if (launcher > 0) {
        ::kill(launcher, SIGTERM);
        ::waitpid(launcher, nullptr, 0);
    }
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace program

}  // namespace folianto
