#pragma once

#include <string>
#include <sys/types.h>

// A private virtual X display (Xvfb) for the life of the object. Xvfb picks a free display
// number itself, so any number of tests can each run their own at once.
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
    pid_t pid;
    std::string name;
};

// Settings every toolkit program under test gets: the X display, no accessibility bus, no
// desktop settings store, no session bus.
void setToolkitEnvironment(const std::string& display);
