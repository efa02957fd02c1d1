#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace folianto {

// The catalogue file as last read or written here: a change of any of these means that
// another program saved it since.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    // The change time: a program that sets the modification time back (touch -r, rsync
    // --inplace -t) cannot set it.
    std::int64_t changedNs = 0;
    // Written by this database's last save, rather than read.
    bool written = false;

    // The identity of the file with this status.
    static FileIdentity of(const struct stat& status);
    // A digest of a file's bytes (contentDigest::of): where the status a file system shows may
    // be an old one it keeps (sshfs keeps a file's for 20 s), what the file holds tells whether
    // it changed.
    static std::uint64_t digestOf(const std::string& bytes);
    // Both known and alike.
    bool same(const FileIdentity& other) const;
};

}  // namespace folianto
