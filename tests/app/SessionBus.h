#pragma once

#include <sys/types.h>

#include <string>

namespace folianto {

namespace program {

// A private D-Bus session bus, as dbus-run-session gives one, ended with this object. The
// program started on it starts the accessibility bus there when it asks for it.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the bus did not start.
    std::string address;
    pid_t pid = -1;
};

} // namespace program

}  // namespace folianto
