#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace folianto {

// The operating-system calls that reading and saving the catalogue make, behind one seam so that a
// test can make any of them fail. Each returns what the POSIX call returns and leaves errno set.
class SystemCalls {
public:
    virtual ~SystemCalls();

    // The real calls, shared by every database that is given no other.
    static SystemCalls& real();

    virtual int open(const std::string& path, int flags, mode_t mode);
    // Creates and opens a new file from a template ending in "XXXXXX", which it fills in.
    virtual int createTemporary(std::string& pathTemplate);
    virtual ssize_t write(int fd, const char* data, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);
    // The same, but failing with EEXIST where to exists (a file, a link, anything) rather than
    // replacing it.
    virtual int renameNoReplace(const std::string& from, const std::string& to);
    virtual int unlink(const std::string& path);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    // The names of the file's extended attributes (ACLs among them); -1 when they cannot be
    // listed, errno ENOTSUP where the file system keeps none.
    virtual int listAttributes(int fd, std::vector<std::string>& names);
    virtual int getAttribute(int fd, const std::string& name, std::string& value);
    virtual int setAttribute(int fd, const std::string& name, const std::string& value);
    virtual int makeDirectory(const std::string& path, mode_t mode);
    // Reserves space for size bytes from the start of the file; its length stays.
    virtual int fallocate(int fd, off_t size);
    virtual int ftruncate(int fd, off_t size);
    virtual int stat(const std::string& path, struct stat& status);
    virtual int lstat(const std::string& path, struct stat& status);
    virtual ssize_t readlink(const std::string& path, std::string& target);
    virtual int fstat(int fd, struct stat& status);
    virtual ssize_t read(int fd, char* data, size_t size);
    virtual ssize_t pread(int fd, char* data, size_t size, off_t offset);
    virtual off_t lseek(int fd, off_t offset, int whence);
    // flock(): an advisory lock on the whole open file, released when it is closed.
    virtual int flock(int fd, int operation);
    // The names in a directory, "." and ".." left out; -1 when it cannot be listed.
    virtual int listDirectory(const std::string& path, std::vector<std::string>& names);
    // faccessat() with the effective ids (AT_EACCESS): 0 when this process may do mode
    // (R_OK, W_OK...) to the file.
    virtual int access(const std::string& path, int mode);
    // fcntl(F_SETLEASE): a read lease (F_RDLCK) fails with EAGAIN while any process holds the
    // file open for writing; F_UNLCK releases it.
    virtual int setLease(int fd, int type);
    // Whether the folder lies where other machines write too (sharedFolder::isShared, by
    // statfs): there the kernel's locks and the file's cached status stay on this machine.
    virtual bool isShared(const std::string& folder);
};

}  // namespace folianto
