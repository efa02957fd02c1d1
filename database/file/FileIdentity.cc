/*
 * Condenses a file's stat result into plain numbers that can be kept and compared later, with a
 * content digest beside them.
 */
#include "database/file/FileIdentity.h"

#include <sys/stat.h>

#include "core/ContentDigest.h"

namespace folianto {

FileIdentity FileIdentity::of(const struct stat& status) {
    FileIdentity identity;
    identity.known = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    // Seconds and nanoseconds in one number: 5 s and 20 ns give 5000000020.
    identity.modifiedNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    identity.changedNs = status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec;
    return identity;
}

std::uint64_t FileIdentity::digestOf(const std::string& bytes) {
    return contentDigest::of(bytes);
}

bool FileIdentity::same(const FileIdentity& other) const {
    // An unknown identity matches nothing, not even another unknown one; written takes no part.
    return known && other.known && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

}  // namespace folianto
