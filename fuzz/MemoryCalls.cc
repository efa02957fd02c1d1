/*
 * Answers file calls from maps in memory instead of the kernel. One map holds contents by path, a
 * second holds inode number and modification count by path, and a third ties descriptor numbers to
 * a path and an offset. A descriptor stores the path and not the bytes, so reads and writes look
 * the content up again, and two descriptors of one path see each other's changes while keeping
 * separate offsets. Code that adds, renames or removes a file updates the first two maps together.
 * Failures follow the system's convention: -1, with errno set.
 */
#include "fuzz/MemoryCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace folianto {

namespace {

constexpr int firstDescriptor = 1 << 24;

// Splits by text alone: "/catalogue/books.txt" gives "/catalogue", "/x" gives "/", and "x" gives
// ".".
std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// The directory is compared as an exact string later, so it has to be spelled as callers spell it,
// without a trailing slash.
MemoryCalls::MemoryCalls(std::string directory)
    : directory(std::move(directory)), nextDescriptor(firstDescriptor) {}

const std::map<std::string, std::string>& MemoryCalls::files() const {
    return contents;
}

// Replacing an existing path also gives it a new inode number, as if another file had taken its
// place. The path is stored unchecked and must lie directly in the directory, because
// listDirectory cuts that prefix off.
void MemoryCalls::setFile(const std::string& path, const std::string& content) {
    contents[path] = content;
    identities[path] = Identity{nextInode++, ++clock};
}

// Descriptor numbers start over, while the inode, clock and temporary-name counters run on, so a
// file created afterwards does not reuse an earlier inode number.
void MemoryCalls::clear() {
    contents.clear();
    identities.clear();
    descriptors.clear();
    nextDescriptor = firstDescriptor;
}

std::size_t MemoryCalls::openDescriptors() const {
    return descriptors.size();
}

MemoryCalls::Open* MemoryCalls::find(int fd) {
    auto open = descriptors.find(fd);
    if (open == descriptors.end()) {
        errno = EBADF;
        return nullptr;
    }
    // Map nodes do not move, so the pointer stays valid while other descriptors come and go, until
    // this one is erased.
    return &open->second;
}

MemoryCalls::Open* MemoryCalls::findFile(int fd) {
    Open* open = find(fd);
    if (open && open->directory) {
        errno = EISDIR;
        return nullptr;
    }
    return open;
}

int MemoryCalls::newDescriptor(const std::string& path, bool isDirectory) {
    int fd = nextDescriptor++;
    descriptors[fd] = Open{path, isDirectory};
    return fd;
}

int MemoryCalls::open(const std::string& path, int flags, mode_t) {
    // This must precede the parent check: the parent of "/catalogue" is "/", which would be
    // refused with ENOENT.
    if (path == directory)
        return newDescriptor(path, true);
    if (directoryOf(path) != directory) {
        errno = ENOENT;
        return -1;
    }
    auto file = contents.find(path);
    if (file == contents.end()) {
        if (!(flags & O_CREAT)) {
            errno = ENOENT;
            return -1;
        }
        file = contents.emplace(path, std::string()).first;
        identities[path] = Identity{nextInode++, ++clock};
    } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
        errno = EEXIST;
        return -1;
    }
    if (flags & O_TRUNC) {
        file->second.clear();
        identities[path].modified = ++clock;
    }
    return newDescriptor(path, false);
}

int MemoryCalls::createTemporary(std::string& pathTemplate) {
    const std::string suffix = "XXXXXX";
    if (pathTemplate.size() < suffix.size() ||
        pathTemplate.compare(pathTemplate.size() - suffix.size(), suffix.size(), suffix) != 0) {
        errno = EINVAL;
        return -1;
    }
    // The sum stays between 100000 and 999999, six digits that fit the suffix exactly: the first
    // name ends in 100000, the next in 100001. After 900000 names the numbers repeat, and O_EXCL
    // then makes a name still in use fail with EEXIST.
    std::string number = std::to_string(100000 + temporaries++ % 900000);
    pathTemplate.replace(pathTemplate.size() - suffix.size(), suffix.size(), number);
    return open(pathTemplate, O_CREAT | O_EXCL | O_WRONLY, 0600);
}

ssize_t MemoryCalls::write(int fd, const char* data, size_t size) {
    Open* open = findFile(fd);
    if (!open)
        return -1;
    std::string& content = contents[open->path];
    const auto at = static_cast<std::size_t>(open->offset);
    // Growing first fills any gap with NUL bytes: 2 bytes written at offset 5 of a 3-byte file
    // make it 7 long, with bytes 3 and 4 zero. Bytes past the written range stay.
    if (content.size() < at + size)
        content.resize(at + size);
    content.replace(at, size, data, size);
    open->offset += static_cast<off_t>(size);
    identities[open->path].modified = ++clock;
    return static_cast<ssize_t>(size);
}

int MemoryCalls::fsync(int fd) {
    return find(fd) ? 0 : -1;
}

int MemoryCalls::close(int fd) {
    if (!find(fd))
        return -1;
    descriptors.erase(fd);
    return 0;
}

int MemoryCalls::rename(const std::string& from, const std::string& to) {
    auto file = contents.find(from);
    if (file == contents.end()) {
        errno = ENOENT;
        return -1;
    }
    // The content is moved out before the erase destroys its entry.
    std::string content = std::move(file->second);
    contents.erase(file);
    contents[to] = std::move(content);
    // The target takes over the source's inode number and modification count, so a status taken
    // before and after shows that the file was replaced.
    identities[to] = identities[from];
    identities.erase(from);
    return 0;
}

int MemoryCalls::unlink(const std::string& path) {
    if (contents.erase(path) == 0) {
        errno = ENOENT;
        return -1;
    }
    identities.erase(path);
    return 0;
}

int MemoryCalls::fchmod(int fd, mode_t) {
    return find(fd) ? 0 : -1;
}

int MemoryCalls::fchown(int fd, uid_t, gid_t) {
    return find(fd) ? 0 : -1;
}

int MemoryCalls::fallocate(int fd, off_t) {
    return find(fd) ? 0 : -1;
}

int MemoryCalls::ftruncate(int fd, off_t size) {
    Open* open = find(fd);
    if (!open)
        return -1;
    contents[open->path].resize(static_cast<std::size_t>(size));
    identities[open->path].modified = ++clock;
    return 0;
}

int MemoryCalls::stat(const std::string& path, struct stat& status) {
    status = {};
    status.st_uid = ::geteuid();
    status.st_gid = ::getegid();
    if (path == directory) {
        status.st_mode = S_IFDIR | 0755;
        return 0;
    }
    auto file = contents.find(path);
    if (file == contents.end()) {
        errno = ENOENT;
        return -1;
    }
    status.st_mode = S_IFREG | 0644;
    status.st_size = static_cast<off_t>(file->second.size());
    const Identity& identity = identities[path];
    status.st_ino = identity.inode;
    // The clock counts changes, not real time; one step per change makes successive writes differ
    // by a whole second.
    status.st_mtim.tv_sec = identity.modified;
    return 0;
}

int MemoryCalls::lstat(const std::string& path, struct stat& status) {
    return stat(path, status); // no links
}

ssize_t MemoryCalls::readlink(const std::string&, std::string&) {
    errno = EINVAL; // not a link
    return -1;
}

int MemoryCalls::fstat(int fd, struct stat& status) {
    Open* open = find(fd);
    return open ? stat(open->path, status) : -1;
}

ssize_t MemoryCalls::read(int fd, char* data, size_t size) {
    Open* open = find(fd);
    if (!open)
        return -1;
    // The directory is refused inside pread, with EISDIR; an end of file (0) or an error leaves
    // the offset alone.
    ssize_t count = pread(fd, data, size, open->offset);
    if (count > 0)
        open->offset += count;
    return count;
}

ssize_t MemoryCalls::pread(int fd, char* data, size_t size, off_t offset) {
    Open* open = findFile(fd);
    if (!open)
        return -1;
    const std::string& content = contents[open->path];
    const auto at = static_cast<std::size_t>(offset);
    if (at >= content.size())
        return 0;
    // Copies what is left at most: 4 bytes asked for at offset 8 of 10 give 2.
    return static_cast<ssize_t>(content.copy(data, size, at));
}

off_t MemoryCalls::lseek(int fd, off_t offset, int whence) {
    Open* open = find(fd);
    if (!open)
        return -1;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
        errno = EINVAL;
        return -1;
    }
    const off_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? open->offset
                                            : static_cast<off_t>(contents[open->path].size());
    // The new offset may lie past the end; the file grows only when something is written there.
    return open->offset = base + offset;
}

int MemoryCalls::flock(int fd, int) {
    return find(fd) ? 0 : -1; // one process: no one else to wait for
}

int MemoryCalls::listDirectory(const std::string& path, std::vector<std::string>& names) {
    if (path != directory) {
        errno = ENOENT;
        return -1;
    }
    names.clear();
    for (const auto& file : contents)
        names.push_back(file.first.substr(directory.size() + 1));
    return 0;
}

}  // namespace folianto
