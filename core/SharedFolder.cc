#include "core/SharedFolder.h"

#include <sys/vfs.h>

#include <algorithm>
#include <array>

namespace folianto {

namespace {

// The f_type values of statfs(2) (linux/magic.h and the file systems' own headers) of the file
// systems whose files other machines write to.
constexpr std::array<unsigned long, 12> sharedTypes = {
    0x65735546UL, // FUSE: sshfs, gvfs, rclone, s3fs...
    0x6969UL,     // NFS
    0x517BUL,     // SMB (the old smbfs)
    0xFF534D42UL, // CIFS
    0xFE534D42UL, // SMB2
    0x00C36400UL, // Ceph
    0x5346414FUL, // AFS
    0x6B414653UL, // kAFS
    0x73757245UL, // Coda
    0x01021997UL, // 9P (v9fs)
    0x01161970UL, // GFS2
    0x7461636FUL, // OCFS2
};

} // namespace

bool sharedFolder::isShared(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return true;
    const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
    return std::find(sharedTypes.begin(), sharedTypes.end(), type) != sharedTypes.end();
}

} // namespace folianto
