/*
 * Passes the database's file operations on to Linux, so that code such as SettledFile and
 * otherWriters reaches the kernel through a SystemCalls reference. Plain forwards return the
 * call's own result and leave errno for the caller: writersDone() reads ENOENT after stat(),
 * askByLease() reads EAGAIN after setLease(). Other methods do more: they size a buffer and ask
 * again when it proves too small, or fall back to a second call. Methods that hand back text fill
 * a string or vector given by reference, and their return value tells whether it may be used.
 */
#include "database/file/SystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/SharedFolder.h"

namespace folianto {

SystemCalls::~SystemCalls() = default;

// Built at the first call and shared by later ones; the language makes that first construction
// safe between threads.
SystemCalls& SystemCalls::real() {
    static SystemCalls calls;
    return calls;
}

int SystemCalls::open(const std::string& path, int flags, mode_t mode) {
    return ::open(path.c_str(), flags, mode);
}

// mkostemp() writes the chosen name over the template's trailing XXXXXX, so it needs a writable,
// null-terminated copy. The name is copied back, since the caller knows the new file by it alone.
int SystemCalls::createTemporary(std::string& pathTemplate) {
    std::vector<char> buffer(pathTemplate.begin(), pathTemplate.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    pathTemplate.assign(buffer.data());
    return fd;
}

// May write fewer bytes than size: the caller goes on from the count returned.
ssize_t SystemCalls::write(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}

int SystemCalls::fsync(int fd) {
    return ::fsync(fd);
}

int SystemCalls::close(int fd) {
    return ::close(fd);
}

int SystemCalls::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int SystemCalls::renameNoReplace(const std::string& from, const std::string& to) {
    // renameat2() (Linux, glibc 2.28); where the file system cannot do it, a hard link, which
    // never replaces its target either. Where neither can be had (EPERM, EOPNOTSUPP: FUSE
    // folders of network shares), the caller reserves the name itself.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean that the flag or the call is not supported. Another error, such as
    // EEXIST for a name already taken, is the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    // Until this unlink both names lead to the same file, so its content is reachable under one of
    // them throughout.
    return ::unlink(from.c_str());
}

int SystemCalls::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int SystemCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int SystemCalls::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

int SystemCalls::listAttributes(int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        ssize_t size = ::flistxattr(fd, nullptr, 0);
        // Zero means no attributes, a negative size a failure; names is empty either way.
        if (size <= 0)
            return static_cast<int>(size);
        std::vector<char> buffer(static_cast<size_t>(size));
        size = ::flistxattr(fd, buffer.data(), buffer.size());
        if (size < 0 && errno == ERANGE)
            continue; // one was added meanwhile
        if (size < 0)
            return -1;
        // The names lie back to back, each ended by a null byte: "user.a" and "user.bc" fill 15
        // bytes, so start goes from 0 to 7 to 15 and the loop ends.
        for (ssize_t start = 0; start < size;) {
            std::string name(buffer.data() + start);
            start += static_cast<ssize_t>(name.size()) + 1;
            names.push_back(name);
        }
        return 0;
    }
}

int SystemCalls::getAttribute(int fd, const std::string& name, std::string& value) {
    for (;;) {
        ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return -1;
        std::vector<char> buffer(static_cast<size_t>(size));
        size = ::fgetxattr(fd, name.c_str(), buffer.data(), buffer.size());
        if (size < 0 && errno == ERANGE)
            continue;
        if (size < 0)
            return -1;
        // Assigned by length, as a value may hold null bytes.
        value.assign(buffer.data(), static_cast<size_t>(size));
        return 0;
    }
}

int SystemCalls::setAttribute(int fd, const std::string& name, const std::string& value) {
    return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
}

int SystemCalls::makeDirectory(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode);
}

int SystemCalls::fallocate(int fd, off_t size) {
    // Reserves the blocks without changing the file's size, so the old content reads as before.
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
}

int SystemCalls::ftruncate(int fd, off_t size) {
    return ::ftruncate(fd, size);
}

int SystemCalls::stat(const std::string& path, struct stat& status) {
    return ::stat(path.c_str(), &status);
}

int SystemCalls::lstat(const std::string& path, struct stat& status) {
    return ::lstat(path.c_str(), &status);
}

ssize_t SystemCalls::readlink(const std::string& path, std::string& target) {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return length;
        // readlink() cuts a long target without an error, so a completely filled buffer may hold
        // only part of it: 4096 bytes returned into 4096 leads to another try with 8192.
        if (static_cast<size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(length));
            return length;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int SystemCalls::fstat(int fd, struct stat& status) {
    return ::fstat(fd, &status);
}

ssize_t SystemCalls::read(int fd, char* data, size_t size) {
    return ::read(fd, data, size);
}

ssize_t SystemCalls::pread(int fd, char* data, size_t size, off_t offset) {
    return ::pread(fd, data, size, offset);
}

off_t SystemCalls::lseek(int fd, off_t offset, int whence) {
    return ::lseek(fd, offset, whence);
}

int SystemCalls::flock(int fd, int operation) {
    return ::flock(fd, operation);
}

int SystemCalls::listDirectory(const std::string& path, std::vector<std::string>& names) {
    DIR* directory = ::opendir(path.c_str());
    if (!directory)
        return -1;
    // Emptied only once the folder is open: after a failure names is as the caller left it.
    names.clear();
    while (const dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    return 0;
}

int SystemCalls::access(const std::string& path, int mode) {
    // AT_EACCESS asks for the effective user and group, which opening a file goes by; plain
    // access() would ask for the real ones.
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}

int SystemCalls::setLease(int fd, int type) {
    return ::fcntl(fd, F_SETLEASE, type);
}

bool SystemCalls::isShared(const std::string& folder) {
    return sharedFolder::isShared(folder);
}

}  // namespace folianto
