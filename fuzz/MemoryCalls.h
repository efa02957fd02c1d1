#pragma once

#include <map>
#include <string>
#include <vector>

#include "database/file/SystemCalls.h"

namespace folianto {

// A file system in memory behind the system-call seam: one directory of regular files, no
// links, nothing synced because nothing needs to be. Descriptors are numbered far above any
// real one, so that a call this class does not override (and that reaches the real system)
// fails with EBADF instead of touching a real file; overriding one more call is one more
// member here.
class MemoryCalls : public SystemCalls {
public:
    explicit MemoryCalls(std::string directory);

    // The files and their contents, by path.
    const std::map<std::string, std::string>& files() const;
    void setFile(const std::string& path, const std::string& content);
    void clear();
    // How many descriptors are open.
    std::size_t openDescriptors() const;

    int open(const std::string& path, int flags, mode_t mode) override;
    int createTemporary(std::string& pathTemplate) override;
    ssize_t write(int fd, const char* data, size_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int unlink(const std::string& path) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int fallocate(int fd, off_t size) override;
    int ftruncate(int fd, off_t size) override;
    int stat(const std::string& path, struct stat& status) override;
    int lstat(const std::string& path, struct stat& status) override;
    ssize_t readlink(const std::string& path, std::string& target) override;
    int fstat(int fd, struct stat& status) override;
    ssize_t read(int fd, char* data, size_t size) override;
    ssize_t pread(int fd, char* data, size_t size, off_t offset) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    int flock(int fd, int operation) override;
    int listDirectory(const std::string& path, std::vector<std::string>& names) override;

private:
    struct Open {
        std::string path; // the directory itself for a descriptor of the directory
        bool directory = false;
        off_t offset = 0;
    };
    // What a file's status tells apart: each file created gets an inode number of its own, and
    // each write a newer modification time.
    struct Identity {
        ino_t inode = 0;
        long modified = 0;
    };

    // The open file behind fd, or null with errno EBADF.
    Open* find(int fd);
    // The same for a regular file; null with errno EISDIR for the directory.
    Open* findFile(int fd);
    int newDescriptor(const std::string& path, bool directory);

    std::string directory;
    std::map<std::string, std::string> contents;
    std::map<std::string, Identity> identities;
    ino_t nextInode = 1;
    long clock = 0;
    std::map<int, Open> descriptors;
    int nextDescriptor;
    unsigned temporaries = 0;
};

}  // namespace folianto
