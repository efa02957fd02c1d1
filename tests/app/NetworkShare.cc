/*
 * Holds what both kinds of share have in common: the temporary folder with the served files and
 * the log, shell commands whose output goes to that log, the choice of a port and the clean-up of
 * mounts. A subclass's constructor starts its server, makes the mounts and then calls guardMounts;
 * the first step that fails leaves its reason in failed through fail(), and the later steps are
 * skipped.
 */
#include "tests/app/NetworkShare.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/app/SmbShare.h"
#include "tests/app/SshShare.h"

namespace folianto {

namespace program {

namespace {

bool found(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

std::string NetworkShare::unavailable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "no /dev/fuse here: a FUSE mount (sshfs, gvfsd-fuse) cannot be made";
    if (::geteuid() != 0)
        return "needs root, to run smbd and sshd of its own";
    for (const char* program :
         {"sshfs", "/usr/sbin/sshd", "/usr/sbin/smbd", "smbpasswd", "dbus-daemon", "gio",
          "/usr/libexec/gvfsd", "/usr/libexec/gvfsd-fuse", "/usr/libexec/gvfsd-smb", "fusermount3",
          "ssh-keygen"})
        if (!found(program))
            return std::string(program) + " is not installed (scripts/install-deps.sh test)";
    return "";
}

std::unique_ptr<NetworkShare> NetworkShare::start(Kind kind) {
    if (kind == Kind::sshfs)
        return std::make_unique<SshShare>();
    return std::make_unique<SmbShare>();
}

NetworkShare::NetworkShare() : served(root.file("served")), log(root.file("log")) {
    // The modes are set with chmod because the umask does not cut them: other users may pass
    // through root and write in served.
    std::filesystem::create_directory(served);
    ::chmod(root.path().c_str(), 0755);
    ::chmod(served.c_str(), 0777);
}

NetworkShare::~NetworkShare() = default;

const std::string& NetworkShare::mount(int machine) const {
    return mounts.at(static_cast<std::size_t>(machine));
}

std::uint16_t NetworkShare::freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back; the
    // result stays 0 when a call fails.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool NetworkShare::run(const std::string& command) {
    // The parentheses put a whole pipeline or && list under one redirection.
    return std::system(("(" + command + ") >>'" + log + "' 2>&1").c_str()) == 0;
}

bool NetworkShare::fail(const std::string& what) {
    std::string tail = std::filesystem::exists(log) ? readFile(log) : "";
    if (tail.size() > 4000)
        tail = tail.substr(tail.size() - 4000);
    failed = what + "; the log's end:\n" + tail;
    return false;
}

// The watcher is a bash that waits for a sleep in the background, because a signal interrupts wait
// at once, while a foreground sleep would hold the trap back for up to 60 seconds.
void NetworkShare::guardMounts(const std::vector<std::string>& mountPoints) {
    std::string cleanUp;
    for (const auto& folder : mountPoints)
        cleanUp += "fusermount3 -u -z '" + folder + "'; ";
    // The unmounts come before rm -rf, which would otherwise descend into a live mount and delete
    // through it.
    cleanUp += "rm -rf '" + root.path() + "'";
    // Ended with SIGKILL by the destructor, it runs its trap only when orphaned (SIGTERM).
    guard = std::make_unique<StartedProcess>(
        std::vector<std::string>{"bash", "-c",
                                 "trap \"" + cleanUp +
                                     "; exit 0\" TERM; "
                                     "while :; do sleep 60 & wait $!; done"},
        "/dev/null", "/", std::vector<std::string>{}, SIGTERM);
}

void NetworkShare::unmount(const std::string& folder) {
    std::system(("fusermount3 -u -z '" + folder + "' >/dev/null 2>&1").c_str());
}

} // namespace program

} // namespace folianto
