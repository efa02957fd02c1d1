#pragma once

#include <memory>
#include <string>

#include "tests/app/StartedProcess.h"

namespace folianto {

namespace program {

// One machine's desktop side of gvfs: its own runtime folder and session bus, gvfsd and
// gvfsd-fuse on that bus, and a share mounted there with gio mount, the password on its input,
// as GNOME's Files mounts smb:// when the user types the password.
class GvfsMachine {
public:
    // Its files go into folder, its programs' output into log.
    GvfsMachine(const std::string& folder, const std::string& log);
    ~GvfsMachine();
    GvfsMachine(const GvfsMachine&) = delete;
    GvfsMachine& operator=(const GvfsMachine&) = delete;

    // Mounts the share at uri (smb://user@host:port/share) with the user's password; the
    // folder of the FUSE mount that holds it, empty when it did not mount.
    std::string mount(const std::string& uri, const std::string& password);
    // Empty when the machine is up; otherwise what did not start.
    const std::string& failure() const {
        return failed;
    }

private:
    // The settings of the machine's session: its runtime folder and bus.
    std::string sessionSettings() const;

    std::string folder;
    std::string log;
    std::string fuse;
    std::string busAddress;
    std::unique_ptr<StartedProcess> bus;
    std::unique_ptr<StartedProcess> daemon;
    std::unique_ptr<StartedProcess> fuseDaemon;
    std::string failed;
};

} // namespace program

} // namespace folianto
