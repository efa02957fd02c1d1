#include "tests/support/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace folianto {

namespace {

// Servers are started one at a time, so that two never try the same display number at once.
class StartLock {
public:
    StartLock()
        : fd(::open("/tmp/.folianto-xvfb-start.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~StartLock() {
        if (fd >= 0)
            ::close(fd);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd;
};

} // namespace

XServer::XServer() : pid(-1) {
    StartLock oneAtATime;
    // Each server gets a number of its own choosing, from a place in the range that differs
    // from process to process, rather than the lowest free one: a number is then not taken
    // again at once after its server ended, while that server may still be removing its socket.
    const int first = 100 + static_cast<int>(::getpid() % 800);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string number = std::to_string(100 + (first - 100 + attempt) % 800);
        if (start(number)) {
            name = ":" + number;
            return;
        }
    }
    throw std::runtime_error("Xvfb did not start");
}

bool XServer::start(const std::string& number) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for Xvfb");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb writes the display number to descriptor 3 once it takes connections.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -noreset: by default the server starts over each time its last client leaves, and a
    // program connecting meanwhile, right after the test's own probe of the display has gone,
    // is refused.
    std::vector<std::string> args = {":" + number, "-displayfd", "3", "-nolisten",    "tcp",
                                     "-noreset",   "-screen",    "0", "1280x1024x24", "-nocursor"};
    args.insert(args.begin(), "Xvfb");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (failed) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    std::string reported;
    char c;
    ssize_t got;
    while ((got = ::read(fds[0], &c, 1)) == 1 || (got < 0 && errno == EINTR))
        if (got == 1 && c != '\n')
            reported += c;
        else if (got == 1)
            break;
    ::close(fds[0]);
    if (reported == number)
        return true;
    // The number is taken: this server has given up, or is made to.
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
    return false;
}

XServer::~XServer() {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

pid_t XServer::processId() const {
    return pid;
}

void setToolkitEnvironment(const std::string& display) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // With gvfs installed, GIO would look for its daemon on the session bus (and start one
    // there): the tests' programs use the local file system, as gvfs is not their point.
    ::setenv("GIO_USE_VFS", "local", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace folianto
