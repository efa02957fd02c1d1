/*
 * Passes file operations on to the operating system and hands back their results. Nothing here
 * retries an interrupted call or completes a short read or write, so callers loop themselves. The
 * methods that return a name, a link target or a listing also move text between C buffers and
 * strings.
 */
#include "database/SystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

SystemCalls::~SystemCalls() = default;

SystemCalls& SystemCalls::real() {
    // Built during the first call, and only once even when several threads arrive together.
    static SystemCalls calls;
    return calls;
}

int SystemCalls::open(const std::string& path, int flags, mode_t mode) {
    return ::open(path.c_str(), flags, mode);
}

int SystemCalls::createTemporary(std::string& pathTemplate) {
    // mkostemp() overwrites the X characters in place, so it needs a writable, terminated copy;
    // the name it chose then goes back to the caller through pathTemplate.
    std::vector<char> buffer(pathTemplate.begin(), pathTemplate.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    pathTemplate.assign(buffer.data());
    return fd;
}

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

int SystemCalls::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int SystemCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int SystemCalls::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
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
        // readlink() cuts a long target short without an error, so a full buffer may hold only
        // part of it. A target of exactly 4096 bytes is therefore read again with 8192, where its
        // length is below the buffer's size and proves it whole.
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
    // Cleared only after the directory has opened, so a failure there leaves the caller's list
    // alone.
    names.clear();
    while (const dirent* entry = ::readdir(directory)) {
        // Copied at once, since the next readdir() may overwrite the entry. Names keep the order
        // the directory gives them, which is not sorted.
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    return 0;
}
