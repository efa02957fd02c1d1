#pragma once

#include <sys/types.h>

#include <string>

#include "tests/app/SessionBus.h"

namespace folianto {

namespace program {

// A private session bus with its accessibility bus (at-spi-bus-launcher), as a desktop session
// gives them. While it lives, the programs and clients started find both through the
// environment (DBUS_SESSION_BUS_ADDRESS, and NO_AT_BRIDGE unset); once it ends, programs
// started talk to no assistive technology again.
class AccessibilityBus {
public:
    // The launcher's output goes to the file launcherLog.
    explicit AccessibilityBus(const std::string& launcherLog = "/dev/null");
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Empty when both buses are up; otherwise the one that is not.
    const std::string& failure() const {
        return missing;
    }

private:
    SessionBus session;
    pid_t launcher = -1;
    std::string missing;
};

} // namespace program

}  // namespace folianto
