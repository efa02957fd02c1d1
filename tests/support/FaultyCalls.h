#pragma once

#include <map>

#include "database/SystemCalls.h"

namespace folianto {

// The real system calls, except that a chosen one fails with a chosen errno: its nth use
// from now on (counted from 1) alone, or every use from the nth on.
class FaultyCalls : public SystemCalls {
public:
    enum Call {
        Open, CreateTemporary, Write, Fsync, Close, Rename, Unlink, Fchmod, Fchown,
        Fallocate, Ftruncate, Stat, Lstat, Readlink, Fstat, Read, Flock, ListDirectory,
        Pread, Lseek
    };

    void failAt(Call call, int nth, int error, bool persistent = false);
    void reset();
    // How often a call was made since the last reset.
    int count(Call call) const;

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
    // True when this use of the call is to fail; errno is then set.
    bool fails(Call call);

    struct Fault {
        int nth = 0;
        int error = 0;
        bool persistent = false;
    };
    std::map<Call, Fault> faults;
    std::map<Call, int> counts;
};

}  // namespace folianto
