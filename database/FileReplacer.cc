#include "database/FileReplacer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <sstream>

#include "database/DescriptorBuffer.h"
#include "database/SystemCalls.h"

namespace {

std::string inDirectory(const std::string& directory, const std::string& name) {
    return (directory == "/" ? "" : directory) + "/" + name;
}

std::string baseNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A write past the file-size limit would be cut short, leaving the file half rewritten.
bool withinSizeLimit(std::uint64_t size) {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

mode_t creationMode() {
    // What a plain open() would give a new file: 0666 less the umask.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

FileReplacer::FileReplacer(SystemCalls& calls) : calls(calls) {}

std::string FileReplacer::directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string FileReplacer::temporaryPrefix(const std::string& path) {
    return inDirectory(directoryOf(path), "." + baseNameOf(path) + ".saving-");
}

bool FileReplacer::replace(const std::string& path, const Writer& write, struct stat* status,
                           bool* statusKnown, const Check& check) {
    written = status;
    writtenKnown = statusKnown;
    beforeReplacing = check ? &check : nullptr;
    stopped = false;
    if (writtenKnown)
        *writtenKnown = false;
    std::string target = resolveLinks(path);
    if (target.empty())
        return false;

    struct stat existing {};
    bool exists = calls.stat(target, existing) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && !S_ISREG(existing.st_mode))
        return false;

    // A file the user may not write keeps its content: a rename would ignore its permissions.
    int writable = -1;
    if (exists) {
        writable = calls.open(target, O_RDWR | O_CLOEXEC | O_NOCTTY, 0);
        if (writable < 0)
            return false;
    }

    bool directoryRefused = false;
    bool saved = replaceByRename(target, exists ? &existing : nullptr, write, directoryRefused);
    if (!saved && directoryRefused && writable >= 0) {
        saved = rewriteInPlace(writable, write);
        writable = -1;
    }
    if (writable >= 0)
        calls.close(writable);
    beforeReplacing = nullptr;
    return saved;
}

bool FileReplacer::overtaken() const {
    return stopped;
}

bool FileReplacer::mayReplace() {
    if (beforeReplacing && !(*beforeReplacing)())
        stopped = true;
    return !stopped;
}

std::string FileReplacer::resolveLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (calls.lstat(current, status) != 0)
            return errno == ENOENT ? current : std::string();
        if (!S_ISLNK(status.st_mode))
            return current;
        std::string target;
        if (calls.readlink(current, target) < 0 || target.empty())
            return std::string();
        current = target[0] == '/' ? target : inDirectory(directoryOf(current), target);
    }
    return std::string(); // a loop of links
}

bool FileReplacer::replaceByRename(const std::string& target, const struct stat* existing,
                                   const Writer& write, bool& directoryRefused) {
    std::string temporary = temporaryPrefix(target) + "XXXXXX";
    int fd = calls.createTemporary(temporary);
    if (fd < 0) {
        directoryRefused = errno == EACCES || errno == EPERM || errno == EROFS;
        return false;
    }

    bool ok = true;
    if (existing) {
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())
            calls.fchown(fd, existing->st_uid, existing->st_gid); // best effort, as root only
        ok = calls.fchmod(fd, existing->st_mode & 07777) == 0;
    } else {
        ok = calls.fchmod(fd, creationMode()) == 0;
    }
    ok = ok && writeContent(fd, write) && calls.fsync(fd) == 0;
    if (ok)
        noteWritten(fd); // a rename keeps the inode, the size and the modification time
    ok = calls.close(fd) == 0 && ok;
    ok = ok && mayReplace() && calls.rename(temporary, target) == 0;
    if (!ok) {
        calls.unlink(temporary);
        return false;
    }
    return syncDirectory(directoryOf(target));
}

bool FileReplacer::rewriteInPlace(int fd, const Writer& write) {
    // Keep the old content to put it back should the rewrite fail half-way; the new content
    // goes out in one write, so that a failing write changes nothing.
    std::string old;
    std::ostringstream content;
    write(content);
    const std::string& replacement = content.str();
    bool ok = readAll(fd, old) && withinSizeLimit(replacement.size());
    // Asked before the reservation, which may change the file's time itself.
    if (ok && !mayReplace()) {
        calls.close(fd);
        return false;
    }
    // Reserve the space first: a full disk then fails before any old byte is overwritten.
    // File systems without fallocate() get the plain rewrite.
    ok = ok && (calls.fallocate(fd, static_cast<off_t>(replacement.size())) == 0 ||
                errno == EOPNOTSUPP || errno == ENOSYS);
    if (!ok) {
        calls.close(fd);
        return false;
    }
    // The file is cut only where the new content is the shorter.
    ok = overwrite(fd, replacement, old.size()) && calls.fsync(fd) == 0;
    if (ok)
        noteWritten(fd);
    if (!ok && overwrite(fd, old, replacement.size()))
        calls.fsync(fd);
    return calls.close(fd) == 0 && ok;
}

bool FileReplacer::overwrite(int fd, const std::string& content, std::uint64_t sizeBefore) {
    if (calls.lseek(fd, 0, SEEK_SET) != 0)
        return false;
    bool ok = writeContent(fd, [&content](std::ostream& out) { out << content; });
    if (ok && content.size() < sizeBefore)
        ok = calls.ftruncate(fd, static_cast<off_t>(content.size())) == 0;
    return ok;
}

bool FileReplacer::readAll(int fd, std::string& content) {
    char chunk[65536];
    for (off_t offset = 0;;) {
        ssize_t count = calls.pread(fd, chunk, sizeof chunk, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        content.append(chunk, static_cast<std::size_t>(count));
        offset += count;
    }
}

bool FileReplacer::writeContent(int fd, const Writer& write) {
    DescriptorBuffer buffer(calls, fd);
    std::ostream out(&buffer);
    write(out);
    out.flush();
    return static_cast<bool>(out);
}

void FileReplacer::noteWritten(int fd) {
    if (written && writtenKnown)
        *writtenKnown = calls.fstat(fd, *written) == 0;
}

bool FileReplacer::syncDirectory(const std::string& directory) {
    int fd = calls.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a directory; there the rename is as durable as it gets.
    bool ok = calls.fsync(fd) == 0 || errno == EINVAL;
    return calls.close(fd) == 0 && ok;
}
