#pragma once

#include <string>
#include <sys/types.h>

namespace folianto {

// A private virtual X display (Xvfb) for the life of the object, on a display number that no
// other server holds, so that any number of tests can each run their own at once.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The value for DISPLAY, such as ":3".
    const std::string& display() const {
        return name;
    }

    // The server's process, for a test that ends the display under a program.
    pid_t processId() const;

private:
    // Starts a server on the display number; false when that number is taken.
    bool start(const std::string& number);

    pid_t pid;
    std::string name;
};

// Settings every toolkit program under test gets: the X display, no accessibility bus, no
// desktop settings store, no session bus, and GIO on the local file system alone (no gvfs).
void setToolkitEnvironment(const std::string& display);

}  // namespace folianto
