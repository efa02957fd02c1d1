#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/StartedProcess.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace program {

// One folder of a server on 127.0.0.1, started privately for a test, and the two mounts of it
// that two machines would have: a lock that one mount's kernel keeps is not seen through the
// other, nor are its writes heard by the other's watches. Everything goes with the object.
class NetworkShare {
public:
    enum class Kind {
        // OpenSSH's sftp through sshfs, with Debian's default options.
        sshfs,
        // Samba opened through gvfs, as GNOME's Files opens smb://: each machine its own session
        // bus with gvfsd and gvfsd-fuse.
        gvfsSmb,
    };

    // Why shares cannot run on this machine (no /dev/fuse, not root, a server missing); empty
    // when they can.
    static std::string unavailable();
    // The share of that kind, started; failure() says what did not start.
    static std::unique_ptr<NetworkShare> start(Kind kind);

    virtual ~NetworkShare();
    NetworkShare(const NetworkShare&) = delete;
    NetworkShare& operator=(const NetworkShare&) = delete;

    // The folder as machine 0 or 1 sees it, where the program runs.
    const std::string& mount(int machine) const;
    // The folder on the server's own disk.
    const std::string& serverFolder() const {
        return served;
    }
    // Empty once the share is up; otherwise what did not start, with its log.
    const std::string& failure() const {
        return failed;
    }

protected:
    NetworkShare();

    // A port on 127.0.0.1 that no one listens on now.
    static std::uint16_t freePort();
    // Whether the command, run through the shell, ended with status 0; its output goes to the
    // log.
    bool run(const std::string& command);
    // Records what did not start, with the log's end; false.
    bool fail(const std::string& what);
    // Unmounts a FUSE folder, lazily when busy.
    static void unmount(const std::string& folder);
    // Once the mounts are made at mountPoints: should the test's process end without its
    // destructors (a crash, a time-out's kill), a watcher unmounts them and removes the share's
    // files, which a dead mount's server would otherwise leave behind.
    void guardMounts(const std::vector<std::string>& mountPoints);

    TempDir root;
    const std::string served;
    const std::string log;
    std::string failed;
    // The folder of each machine's mount, once mounted.
    std::vector<std::string> mounts;
    std::unique_ptr<StartedProcess> guard;
};

} // namespace program

} // namespace folianto
