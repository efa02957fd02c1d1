#pragma once

#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

#include "database/file/SystemCalls.h"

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

    // What a folder refuses for good, as gvfs's FUSE folders of SMB shares do: an open to
    // write an existing file without O_TRUNC (O_RDWR, O_APPEND), fchmod and the extended
    // attributes' calls with EOPNOTSUPP; a rename that keeps its target, as a hard link, with
    // EPERM.
    // ExclusiveCreation: an exclusive creation of a name that is there fails with EPERM, as
    // sshfs gives SFTP's generic failure when its kernel did not know the name.
    enum class Refusal { WritingOpen, ModeChange, Attributes, NoReplaceRename, ExclusiveCreation };

    void failAt(Call call, int nth, int error, bool persistent = false);
    // Its uses from the nth to the last (counted from 1) fail.
    void failFrom(Call call, int nth, int last, int error);
    // Refused until reset().
    void refuse(Refusal what);
    // Makes isShared() answer shared (or not) for every folder, until reset().
    void pretendShared(bool shared);
    // From now on, until reset(), stat() and lstat() of path answer with its status as it is
    // now, as sshfs answers from the status it keeps for 20 s.
    void keepStatus(const std::string& path);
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
    int renameNoReplace(const std::string& from, const std::string& to) override;
    int listAttributes(int fd, std::vector<std::string>& names) override;
    int getAttribute(int fd, const std::string& name, std::string& value) override;
    int setAttribute(int fd, const std::string& name, const std::string& value) override;
    bool isShared(const std::string& folder) override;

private:
    // True when this use of the call is to fail; errno is then set.
    bool fails(Call call);
    // True, status set, when the status of path is kept (keepStatus).
    bool keptFor(const std::string& path, struct stat& status) const;
    // True, errno set to error, when the folder refuses what.
    bool refused(Refusal what, int error) const;

    struct Fault {
        int nth = 0;
        int last = 0;
        int error = 0;
    };
    std::map<Call, Fault> faults;
    std::map<Call, int> counts;
    std::set<Refusal> refusals;
    std::map<std::string, struct stat> kept;
    int shared = -1; // -1: as the folder is
};

}  // namespace folianto
