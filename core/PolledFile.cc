#include "core/PolledFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/ContentDigest.h"

namespace folianto {

namespace {

// A file whose time lies within this many seconds of the look may be saved again within the
// same second, its size unchanged: its bytes tell. (Two looks apart, a late one included.)
constexpr std::time_t recentSeconds = 5;

// How much of each end of the file the digest reads. A save of the same size in the same
// second that changes only the middle of a large file is seen at the next change: reading the
// whole of a million books (60 MB) from a server costs a third of a second of the window's time
// at each look.
constexpr off_t endBytes = 1 << 16;

// Appends the bytes from offset up to end (or the file's end) to bytes; false when they cannot
// be read.
bool readRange(int fd, off_t offset, off_t end, std::string& bytes) {
    while (offset < end) {
        const std::size_t had = bytes.size(), wanted = static_cast<std::size_t>(end - offset);
        bytes.resize(had + wanted);
        ssize_t got = ::pread(fd, &bytes[had], wanted, offset);
        bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        offset += got;
    }
    return true;
}

// The digest of the file's first and last endBytes (the whole of a smaller one); zero when it
// cannot be read.
std::uint64_t digestOf(int fd, off_t size) {
    std::string ends;
    const off_t tail = std::max(std::min(size, endBytes), size - endBytes);
    if (!readRange(fd, 0, std::min(size, endBytes), ends) || !readRange(fd, tail, size, ends))
        return 0;
    return contentDigest::of(ends) | 1; // never zero, which means no digest
}

// A byte read at offset: a FUSE mount asks its server for the file's attributes again when a
// read comes, and its cached size is what a read of the start would stop at.
void touchAt(int fd, off_t offset) {
    char byte;
    while (::pread(fd, &byte, 1, offset) < 0 && errno == EINTR) {
    }
}

} // namespace

PolledFile::PolledFile(std::string path) : path(std::move(path)) {}

bool PolledFile::changed() {
    Look now = look();
    bool differs = (looked && !now.same(last)) || untaken;
    last = now;
    looked = true;
    untaken = false;
    return differs;
}

void PolledFile::unseen() {
    untaken = true;
}

bool PolledFile::Look::same(const Look& other) const {
    return opened == other.opened && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           inode == other.inode && digest == other.digest;
}

PolledFile::Look PolledFile::look() const {
    Look seen;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return seen;
    struct stat status {};
    bool known = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (known) {
        // Once at the start and once past the size this machine knows: the second reaches
        // beyond what the mount holds whenever the file grew on the server.
        touchAt(fd, 0);
        touchAt(fd, status.st_size);
        known = ::fstat(fd, &status) == 0;
    }
    if (known) {
        seen.opened = true;
        seen.size = status.st_size;
        seen.modified = status.st_mtim;
        seen.inode = status.st_ino;
        std::time_t now = std::time(nullptr);
        if (now - status.st_mtim.tv_sec < recentSeconds)
            seen.digest = digestOf(fd, status.st_size);
    }
    ::close(fd);
    return seen;
}

} // namespace folianto
