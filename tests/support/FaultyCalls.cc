/*
 * Stands in for the system calls and makes chosen ones fail before they reach the real ones. Three
 * independent means feed the overrides: fails counts the uses of a call and compares them with its
 * fault, refused looks up a lasting refusal, and kept statuses replace what stat, lstat and fstat
 * report. A failure sets errno and returns -1; otherwise the call goes on to SystemCalls. The
 * calls for attributes and renameNoReplace consult refusals alone, so they are neither counted nor
 * reachable through failAt.
 */
#include "tests/support/FaultyCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace folianto {

void FaultyCalls::failAt(Call call, int nth, int error, bool persistent) {
    // Stored as absolute use numbers: after 3 uses, nth 2 means use 5, and a persistent fault
    // lasts up to INT_MAX. A call has one fault at a time, so a new one replaces the old.
    faults[call] = Fault{count(call) + nth, persistent ? INT_MAX : count(call) + nth, error};
}

void FaultyCalls::failFrom(Call call, int nth, int last, int error) {
    // Both ends count from now: after 3 uses, nth 2 and last 4 make uses 5 to 7 fail.
    faults[call] = Fault{count(call) + nth, count(call) + last, error};
}

void FaultyCalls::refuse(Refusal what) {
    refusals.insert(what);
}

void FaultyCalls::pretendShared(bool isShared) {
    shared = isShared ? 1 : 0;
}

void FaultyCalls::keepStatus(const std::string& path) {
    struct stat status {};
    // Follows symbolic links, so lstat of a link kept here answers with its target's status. When
    // path has no status, nothing is stored.
    if (::stat(path.c_str(), &status) == 0)
        kept[path] = status;
}

void FaultyCalls::reset() {
    kept.clear();
    faults.clear();
    // Counting restarts at zero, so count and later faults refer to uses after this point.
    counts.clear();
    refusals.clear();
    shared = -1;
}

bool FaultyCalls::refused(Refusal what, int error) const {
    // Leaves errno alone when nothing is refused, which lets callers put this last in a condition.
    if (refusals.count(what) == 0)
        return false;
    errno = error;
    return true;
}

int FaultyCalls::count(Call call) const {
    // Looks up without inserting, as the method is const; a call not yet used counts as 0.
    auto found = counts.find(call);
    return found == counts.end() ? 0 : found->second;
}

bool FaultyCalls::fails(Call call) {
    // Counted before the fault is looked up, so failed uses count too and a fault set later still
    // gets the right number.
    int use = ++counts[call];
    auto found = faults.find(call);
    if (found == faults.end())
        return false;
    const Fault& fault = found->second;
    if (use >= fault.nth && use <= fault.last) {
        errno = fault.error;
        return true;
    }
    return false;
}

int FaultyCalls::open(const std::string& path, int flags, mode_t mode) {
    if (fails(Open))
        return -1;
    struct stat status {};
    // The access mode is a field of its own, not a single bit, so it has to be masked before
    // comparing.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // Write-only with truncation stays allowed under WritingOpen; O_RDWR with O_TRUNC does not.
    const bool wholeNew = (flags & O_TRUNC) && (flags & O_ACCMODE) == O_WRONLY;
    // Applies just to regular files that exist. Exclusive creations are left to the next check,
    // and refused comes last so errno is set when all else holds. The direct ::stat is not counted
    // and ignores kept statuses.
    if (writing && !wholeNew && !((flags & O_CREAT) && (flags & O_EXCL)) &&
        ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        refused(Refusal::WritingOpen, EOPNOTSUPP))
        return -1;
    // Uses lstat because an exclusive creation does not follow links: a dangling link also counts
    // as a name that is there.
    if ((flags & O_CREAT) && (flags & O_EXCL) && ::lstat(path.c_str(), &status) == 0 &&
        refused(Refusal::ExclusiveCreation, EPERM))
        return -1;
    return SystemCalls::open(path, flags, mode);
}

int FaultyCalls::createTemporary(std::string& pathTemplate) {
    return fails(CreateTemporary) ? -1 : SystemCalls::createTemporary(pathTemplate);
}

ssize_t FaultyCalls::write(int fd, const char* data, size_t size) {
    return fails(Write) ? -1 : SystemCalls::write(fd, data, size);
}

int FaultyCalls::fsync(int fd) {
    return fails(Fsync) ? -1 : SystemCalls::fsync(fd);
}

int FaultyCalls::close(int fd) {
    if (fails(Close)) {
        // A failed close() still releases the descriptor on Linux.
        ::close(fd);
        // Set again because the real close just made may have changed errno.
        errno = faults[Close].error;
        return -1;
    }
    return SystemCalls::close(fd);
}

int FaultyCalls::rename(const std::string& from, const std::string& to) {
    return fails(Rename) ? -1 : SystemCalls::rename(from, to);
}

int FaultyCalls::unlink(const std::string& path) {
    return fails(Unlink) ? -1 : SystemCalls::unlink(path);
}

int FaultyCalls::fchmod(int fd, mode_t mode) {
    // The fault is asked first, so a refused change of mode is still counted.
    if (fails(Fchmod) || refused(Refusal::ModeChange, EOPNOTSUPP))
        return -1;
    return SystemCalls::fchmod(fd, mode);
}

int FaultyCalls::fchown(int fd, uid_t owner, gid_t group) {
    return fails(Fchown) ? -1 : SystemCalls::fchown(fd, owner, group);
}

int FaultyCalls::fallocate(int fd, off_t size) {
    return fails(Fallocate) ? -1 : SystemCalls::fallocate(fd, size);
}

int FaultyCalls::ftruncate(int fd, off_t size) {
    return fails(Ftruncate) ? -1 : SystemCalls::ftruncate(fd, size);
}

bool FaultyCalls::keptFor(const std::string& path, struct stat& status) const {
    auto found = kept.find(path);
    if (found == kept.end())
        return false;
    status = found->second;
    return true;
}

int FaultyCalls::stat(const std::string& path, struct stat& status) {
    if (fails(Stat))
        return -1;
    // A kept status answers even if the file has since been replaced or removed; a fault goes
    // before it.
    return keptFor(path, status) ? 0 : SystemCalls::stat(path, status);
}

int FaultyCalls::lstat(const std::string& path, struct stat& status) {
    if (fails(Lstat))
        return -1;
    return keptFor(path, status) ? 0 : SystemCalls::lstat(path, status);
}

ssize_t FaultyCalls::readlink(const std::string& path, std::string& target) {
    return fails(Readlink) ? -1 : SystemCalls::readlink(path, target);
}

int FaultyCalls::fstat(int fd, struct stat& status) {
    // The real status is needed first, since its device and inode tell which file fd has open.
    if (fails(Fstat) || SystemCalls::fstat(fd, status) != 0)
        return -1;
    // A file opened by a name whose status is kept shows that status, as its name does.
    for (const auto& [path, keptStatus] : kept) {
        // Compares with what the name leads to now. If another file was renamed over path after
        // keepStatus, a descriptor on the new file matches and reports the old file's status.
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == status.st_dev &&
            now.st_ino == status.st_ino)
            status = keptStatus;
    }
    return 0;
}

ssize_t FaultyCalls::read(int fd, char* data, size_t size) {
    return fails(Read) ? -1 : SystemCalls::read(fd, data, size);
}

ssize_t FaultyCalls::pread(int fd, char* data, size_t size, off_t offset) {
    return fails(Pread) ? -1 : SystemCalls::pread(fd, data, size, offset);
}

off_t FaultyCalls::lseek(int fd, off_t offset, int whence) {
    return fails(Lseek) ? -1 : SystemCalls::lseek(fd, offset, whence);
}

int FaultyCalls::flock(int fd, int operation) {
    return fails(Flock) ? -1 : SystemCalls::flock(fd, operation);
}

int FaultyCalls::listDirectory(const std::string& path, std::vector<std::string>& names) {
    return fails(ListDirectory) ? -1 : SystemCalls::listDirectory(path, names);
}

int FaultyCalls::renameNoReplace(const std::string& from, const std::string& to) {
    if (refused(Refusal::NoReplaceRename, EPERM))
        return -1;
    return SystemCalls::renameNoReplace(from, to);
}

int FaultyCalls::listAttributes(int fd, std::vector<std::string>& names) {
    if (refused(Refusal::Attributes, EOPNOTSUPP))
        return -1;
    return SystemCalls::listAttributes(fd, names);
}

int FaultyCalls::getAttribute(int fd, const std::string& name, std::string& value) {
    if (refused(Refusal::Attributes, EOPNOTSUPP))
        return -1;
    return SystemCalls::getAttribute(fd, name, value);
}

int FaultyCalls::setAttribute(int fd, const std::string& name, const std::string& value) {
    if (refused(Refusal::Attributes, EOPNOTSUPP))
        return -1;
    return SystemCalls::setAttribute(fd, name, value);
}

bool FaultyCalls::isShared(const std::string& folder) {
    // Negative means not set, so the real answer is used; 0 and 1 force no and yes.
    return shared < 0 ? SystemCalls::isShared(folder) : shared == 1;
}

}  // namespace folianto
