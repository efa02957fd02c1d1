/*
 * Makes a host key and a user key, runs sshd on a free port with them and mounts the served folder
 * through two separate sshfs processes. startServer has to succeed before mountTwice, which uses
 * its port and user key; guardMounts follows once both mounts stand. The server and the clients
 * stay in the foreground, so running() tells whether they have ended.
 */
#include "tests/app/SshShare.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/WaitUntil.h"

namespace folianto {

namespace program {

namespace {

bool listening(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return up;
}

// A folder on which a file system other than its parent's is mounted.
bool mounted(const std::string& folder) {
    struct stat itself {
    }, parent{};
    // Before sshfs mounts, the folder and its parent lie on one device and st_dev is equal; the
    // mount gives the folder a device number of its own. A stat that fails counts as not mounted.
    return ::stat(folder.c_str(), &itself) == 0 && ::stat((folder + "/..").c_str(), &parent) == 0 &&
           itself.st_dev != parent.st_dev;
}

} // namespace

SshShare::SshShare() {
    if (startServer() && mountTwice())
        guardMounts(mounts);
}

SshShare::~SshShare() {
    // The mounts are taken down before their clients and sshd end, so that no folder is left with
    // a dead file system behind it.
    for (const auto& folder : mounts)
        unmount(folder);
    clients.clear();
    server.reset();
}

bool SshShare::startServer() {
    const std::string hostKey = root.file("host_key"), userKey = root.file("user_key");
    if (!run("ssh-keygen -q -t ed25519 -N '' -f '" + hostKey +
             "' && ssh-keygen -q -t ed25519 "
             "-N '' -f '" +
             userKey + "' && cp '" + userKey + ".pub' '" + root.file("authorized_keys") + "'"))
        return fail("ssh-keygen failed");
    // Without the service started, Debian's privilege separation folder may be missing.
    std::filesystem::create_directories("/run/sshd");
    port = freePort();
    // Password logins are off, so the user key is what opens a session. StrictModes no keeps sshd
    // from refusing authorized_keys over the modes of the folders above it.
    writeFile(root.file("sshd_config"),
              "ListenAddress 127.0.0.1\n"
              "Port " +
                  std::to_string(port) +
                  "\n"
                  "HostKey " +
                  hostKey +
                  "\n"
                  "PidFile none\n"
                  "AuthorizedKeysFile " +
                  root.file("authorized_keys") +
                  "\n"
                  "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                  "PubkeyAuthentication yes\nPermitRootLogin prohibit-password\n"
                  "UsePAM no\nStrictModes no\n"
                  "Subsystem sftp internal-sftp\n");
    server = std::make_unique<StartedProcess>(
        std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", root.file("sshd_config")},
        log);
    if (!waitUntil("sshd to listen", [&] { return listening(port) || !server->running(); }) ||
        !server->running())
        return fail("sshd did not start");
    return true;
}

bool SshShare::mountTwice() {
    for (int machine = 0; machine < 2; ++machine) {
        const std::string folder = root.file("machine" + std::to_string(machine));
        std::filesystem::create_directory(folder);
        // BatchMode makes a login that fails end sshfs instead of asking for a password. The host
        // key is new with each share, so it is not kept in a known hosts file.
        clients.push_back(std::make_unique<StartedProcess>(
            std::vector<std::string>{"sshfs", "-f", "-p", std::to_string(port), "-o",
                                     "IdentityFile=" + root.file("user_key"), "-o",
                                     "StrictHostKeyChecking=no", "-o",
                                     "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes",
                                     "root@127.0.0.1:" + served, folder},
            log));
        // Added before the mount is confirmed, so that the destructor also unmounts one that comes
        // up late.
        mounts.push_back(folder);
        StartedProcess& client = *clients.back();
        if (!waitUntil("sshfs to mount", [&] { return mounted(folder) || !client.running(); }) ||
            !mounted(folder))
            return fail("sshfs did not mount " + folder);
    }
    return true;
}

} // namespace program

} // namespace folianto
