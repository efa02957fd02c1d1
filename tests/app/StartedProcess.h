#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace folianto {

namespace program {

// A program that a test starts beside the one it tests (a server, a mount, a second window),
// its standard output and error into a log, killed with the test's process should that end
// first, and ended with this object.
class StartedProcess {
public:
    // settings are NAME=VALUE pairs put into its environment (a NAME alone takes NAME out of
    // it); directory is where it runs; orphaned is the signal it gets when the test's process
    // ends before it.
    StartedProcess(const std::vector<std::string>& arguments, const std::string& log,
                   const std::string& directory = ".",
                   const std::vector<std::string>& settings = {}, int orphaned = SIGKILL);
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    pid_t id() const {
        return pid;
    }
    // Still running (not ended, nor reaped).
    bool running();
    // Sends the signal and waits for the end; the wait status, or -1 when it had ended.
    int end(int signal);
    // Waits at most 30 seconds for the end; its exit status, or -1 when it did not exit so.
    int exitStatus();

private:
    pid_t pid = -1;
    int status = -1;
};

} // namespace program

} // namespace folianto
