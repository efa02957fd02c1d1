#pragma once

#include <string>

namespace folianto {

// Whether a folder lies on a file system that other machines may write to as well: a network
// file system (NFS, SMB/CIFS, Ceph, AFS, Coda, 9P), a cluster one (GFS2, OCFS2), or a FUSE
// mount such as sshfs or GNOME's gvfs folders. There the kernel's locks and inotify stay on this
// machine: a second machine neither sees this one's lock nor wakes its watch with its writes.
namespace sharedFolder {

// Asks statfs(2) of the folder; a folder that cannot be asked counts as shared, so that the
// care a shared folder needs is never skipped by mistake.
bool isShared(const std::string& folder);

} // namespace sharedFolder

} // namespace folianto
