#include "database/file/FileReplacer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/EndingSignals.h"
#include "core/PlantedNames.h"
#include "database/file/DescriptorBuffer.h"
#include "database/file/SignalHold.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// How long a rename that a shared folder's server refused as busy waits before its next try.
constexpr std::chrono::milliseconds busyPause{10};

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

FileReplacer::Outcome FileReplacer::replace(const std::string& path, const Writer& write) {
    return replace(path, write, Options());
}

FileReplacer::Outcome FileReplacer::replace(const std::string& path, const Writer& write,
                                            const Options& options) {
    Call call{options, Outcome()};
    std::string target = resolveLinks(path);
    if (target.empty())
        return call.outcome;

    struct stat existing {};
    bool exists = calls.stat(target, existing) == 0;
    if (!exists && errno != ENOENT)
        return call.outcome;
    if (exists && !S_ISREG(existing.st_mode))
        return call.outcome;

    // A file the user may not write keeps its content: a rename would ignore its permissions.
    int writable = -1;
    int readable = -1;
    if (exists) {
        writable = calls.open(target, O_RDWR | O_CLOEXEC | O_NOCTTY, 0);
        // A folder that opens no existing file to read and write (the FUSE folders of network
        // shares) still takes a new file renamed over the old one: the permission is asked
        // instead, and the old file is opened to read its attributes alone.
        if (writable < 0 && (!notSupported(errno) || calls.access(target, W_OK) != 0))
            return call.outcome;
        if (writable < 0) {
            readable = calls.open(target, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
            if (readable < 0)
                return call.outcome;
        }
    }

    bool inPlaceInstead = false;
    bool saved = replaceByRename(call, target, exists ? &existing : nullptr,
                                 writable >= 0 ? writable : readable, write, inPlaceInstead);
    if (!saved && inPlaceInstead && writable >= 0) {
        saved = rewriteInPlace(call, writable, target, existing, write);
        writable = -1;
    }
    if (writable >= 0)
        calls.close(writable);
    if (readable >= 0)
        calls.close(readable);
    call.outcome.saved = saved;
    if (!saved)
        call.outcome.written.reset();
    return call.outcome;
}

bool FileReplacer::notSupported(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

bool FileReplacer::notCarried(int error, const std::string& folder) {
    // EPERM is a real refusal on a local disk (another user's file, an attribute only root
    // sets), but what a network share's server answers for what it does not keep.
    return notSupported(error) || (error == EPERM && calls.isShared(folder));
}

int FileReplacer::moveNoReplace(const std::string& from, const std::string& to) {
    if (calls.renameNoReplace(from, to) == 0)
        return 0;
    if (errno != EPERM && !notSupported(errno))
        return -1;
    // No rename that keeps its target and no hard link (a FUSE folder of a network share):
    // the name is reserved by creating it new, which fails on anything there (O_EXCL, a link
    // included), and the file renamed over that reservation.
    int reserved = calls.open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reserved < 0)
        return -1;
    calls.close(reserved);
    if (calls.rename(from, to) == 0)
        return 0;
    const int error = errno;
    calls.unlink(to);
    errno = error;
    return -1;
}

std::string FileReplacer::writeNewFile(const std::string& nameTemplate, const Writer& write,
                                       const struct stat& like) {
    std::string name = nameTemplate;
    // mkostemp() creates the name new (O_EXCL): a link planted there is never followed.
    int fd = calls.createTemporary(name);
    if (fd < 0)
        return std::string();
    mode_t mode = like.st_mode & 0777;
    // The file's group where the user may give it; else the group's bits go, so that no
    // other group reads what the file's group alone may read.
    struct stat made {};
    if (calls.fstat(fd, made) != 0 ||
        (made.st_gid != like.st_gid &&
         calls.fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0))
        mode &= ~static_cast<mode_t>(070);
    // A share that keeps no mode leaves the file as its server makes it.
    bool ok = (calls.fchmod(fd, mode) == 0 || notCarried(errno, directoryOf(name))) &&
              writeContent(fd, write) && calls.fsync(fd) == 0;
    ok = calls.close(fd) == 0 && ok;
    if (!ok) {
        calls.unlink(name);
        return std::string();
    }
    return name;
}

bool FileReplacer::placeKeepingOlder(const std::string& temporary, const std::string& newest,
                                     const std::string& base) {
    std::string directory = directoryOf(newest);
    std::string start = baseNameOf(base) + ".~";
    // The next number after the highest in use, as numbered backups are named.
    unsigned long next = 1;
    std::vector<std::string> names;
    if (calls.listDirectory(directory, names) == 0) {
        for (const auto& name : names) {
            if (name.size() <= start.size() + 1 || name.compare(0, start.size(), start) != 0 ||
                name.back() != '~')
                continue;
            std::string digits = name.substr(start.size(), name.size() - start.size() - 1);
            if (digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            next = std::max(next, std::stoul(digits) + 1);
        }
    }
    auto numbered = [&] { return base + ".~" + std::to_string(next) + "~"; };
    bool placed = false;
    for (int tries = 0; tries < 100 && !placed; ++tries) {
        struct stat older {};
        if (calls.lstat(newest, older) != 0 && errno == ENOENT) {
            placed = moveNoReplace(temporary, newest) == 0;
            if (placed || errno != EEXIST)
                break;
            continue; // another program took the name meanwhile
        }
        // The older one keeps its content under a number; a rename moves a link itself.
        if (moveNoReplace(newest, numbered()) == 0)
            continue;
        if (errno == EEXIST) {
            ++next;
            continue;
        }
        // It cannot be moved (another user's, in a sticky folder): the new one takes a number.
        while (!placed && tries++ < 100) {
            placed = moveNoReplace(temporary, numbered()) == 0;
            if (!placed && errno != EEXIST)
                break;
            ++next;
        }
        break;
    }
    if (!placed) {
        calls.unlink(temporary);
        return false;
    }
    return syncDirectory(directory);
}

int FileReplacer::renameOver(Call& call, const std::string& from, const std::string& to,
                             const std::string& folder) {
    for (;;) {
        if (calls.rename(from, to) == 0)
            return 0;
        const int error = errno;
        if (!calls.isShared(folder))
            return -1;
        // gvfs's SMB folders remove the old file before they rename the new one: a rename
        // that failed after that leaves no file at all, and the new one must still go there.
        struct stat status {};
        const bool gone = calls.lstat(to, status) != 0 && errno == ENOENT;
        errno = error;
        if (error != EBUSY && !gone)
            return -1;
        // An SMB server refuses it while another client, of this machine or another, has the
        // file open (a reading, a window's look): that lasts milliseconds.
        const Deadline busyUntil = call.options.retryBusyUntil;
        const auto now = std::chrono::steady_clock::now();
        const bool tryAgain = now < busyUntil &&
                              endingSignals::sleepUntil(std::min(busyUntil, now + busyPause)) &&
                              mayReplace(call);
        if (!tryAgain) {
            errno = error;
            return -1;
        }
    }
}

bool FileReplacer::mayReplace(Call& call) {
    if (call.options.beforeReplacing && !call.options.beforeReplacing())
        call.outcome.overtaken = true;
    return !call.outcome.overtaken;
}

std::string FileReplacer::resolveLinks(const std::string& path, std::string* plantedLink) {
    if (plantedLink)
        plantedLink->clear();
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (calls.lstat(current, status) != 0)
            return errno == ENOENT ? current : std::string();
        if (!S_ISLNK(status.st_mode))
            return current;
        // As the kernel follows a link for a plain open() (fs.protected_symlinks), which the
        // program's own following of links would otherwise go around.
        struct stat folder {};
        if (calls.stat(directoryOf(current), folder) != 0)
            return std::string();
        if (!plantedNames::trusted(status.st_uid, folder)) {
            if (plantedLink)
                *plantedLink = current;
            return std::string();
        }
        std::string target;
        if (calls.readlink(current, target) < 0 || target.empty())
            return std::string();
        current = target[0] == '/' ? target : inDirectory(directoryOf(current), target);
    }
    return std::string(); // a loop of links
}

bool FileReplacer::replaceByRename(Call& call, const std::string& target,
                                   const struct stat* existing, int existingFd, const Writer& write,
                                   bool& inPlaceInstead) {
    std::string temporary = temporaryPrefix(target) + "XXXXXX";
    int fd = calls.createTemporary(temporary);
    if (fd < 0) {
        inPlaceInstead = errno == EACCES || errno == EPERM || errno == EROFS;
        return false;
    }

    bool ok = true;
    const std::string folder = directoryOf(target);
    if (existing) {
        // A new file that cannot be the old one's in owner, group and extended attributes
        // (another user's file, a group the user is not in) is not put in its place: the
        // old one is rewritten in place instead, and keeps them all.
        ok = carriesAttributes(fd, *existing, existingFd, folder);
        inPlaceInstead = !ok;
        // After the attributes: the mode's group bits are an ACL's mask, as they were. A
        // share that keeps no mode leaves the file as its server makes it.
        ok = ok && (calls.fchmod(fd, existing->st_mode & 07777) == 0 || notCarried(errno, folder));
    } else {
        ok = calls.fchmod(fd, creationMode()) == 0 || notCarried(errno, folder);
    }
    ok = ok && writeContent(fd, write) && calls.fsync(fd) == 0;
    struct stat before {};
    bool beforeKnown = ok && call.options.takeWrittenStatus && calls.fstat(fd, before) == 0;
    ok = calls.close(fd) == 0 && ok;
    ok = ok && mayReplace(call);
    if (ok && renameOver(call, temporary, target, folder) != 0) {
        ok = false;
        // Another user's file in a sticky folder (1777) takes no rename over it.
        inPlaceInstead = existing && (errno == EPERM || errno == EACCES);
    }
    if (!ok) {
        calls.unlink(temporary);
        return false;
    }
    // The rename changes the file's change time: its status is taken once it is in place,
    // and only while it is still the file written here.
    struct stat after {};
    if (beforeKnown && calls.stat(target, after) == 0 && after.st_dev == before.st_dev &&
        after.st_ino == before.st_ino && after.st_size == before.st_size &&
        after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
        after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
        call.outcome.written = after;
    return syncDirectory(directoryOf(target));
}

bool FileReplacer::carriesAttributes(int fd, const struct stat& existing, int existingFd,
                                     const std::string& folder) {
    struct stat made {};
    if (calls.fstat(fd, made) != 0)
        return false;
    if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        calls.fchown(fd, made.st_uid != existing.st_uid ? existing.st_uid : static_cast<uid_t>(-1),
                     existing.st_gid) != 0)
        return false;
    if (existingFd < 0)
        return true;
    std::vector<std::string> names;
    if (calls.listAttributes(existingFd, names) != 0)
        return notSupported(errno); // a file system that keeps none
    for (const auto& name : names) {
        std::string value;
        if (calls.getAttribute(existingFd, name, value) != 0)
            return notSupported(errno);
        // A share whose server keeps no such attribute on a new file: it is not carried over.
        if (calls.setAttribute(fd, name, value) != 0 && !notCarried(errno, folder))
            return false;
    }
    return true;
}

bool FileReplacer::rewriteInPlace(Call& call, int fd, const std::string& target,
                                  const struct stat& existing, const Writer& write) {
    // From the reservation to the end the file is not whole: no signal ends the process
    // meanwhile. A whole copy of the old content, kept until the file is whole again,
    // outlives a kill or a power cut.
    SignalHold hold;
    // Keep the old content to put it back should the rewrite fail half-way; the new content
    // goes out in one write, so that a failing write changes nothing.
    std::string old;
    std::ostringstream content;
    write(content);
    const std::string& replacement = content.str();
    bool ok = readAll(fd, old) && withinSizeLimit(replacement.size());
    // Asked before the reservation, which may change the file's time itself.
    if (ok && !mayReplace(call)) {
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
    std::string copy = keepOldContent(target, old, existing);
    // The file is cut only where the new content is the shorter.
    ok = overwrite(fd, replacement, old.size()) && calls.fsync(fd) == 0;
    if (ok)
        noteWritten(call, fd);
    bool whole = ok || (overwrite(fd, old, replacement.size()) && calls.fsync(fd) == 0);
    if (whole && !copy.empty() && calls.unlink(copy) == 0)
        syncDirectory(directoryOf(copy));
    return calls.close(fd) == 0 && ok;
}

std::string FileReplacer::keepOldContent(const std::string& target, const std::string& old,
                                         const struct stat& existing) {
    const std::string name = baseNameOf(target) + ".old-XXXXXX";
    auto keep = [&](const std::string& directory) {
        std::string copy = writeNewFile(inDirectory(directory, name),
                                        [&old](std::ostream& out) { out << old; }, existing);
        if (!copy.empty() && !syncDirectory(directory)) {
            calls.unlink(copy);
            copy.clear();
        }
        return copy;
    };
    std::string copy = keep(directoryOf(target));
    if (copy.empty()) {
        std::string state = stateFolder();
        if (!state.empty())
            copy = keep(state);
    }
    return copy;
}

std::string FileReplacer::stateFolder() {
    // The XDG Base Directory rule: $XDG_STATE_HOME when it is an absolute path, else
    // ~/.local/state; each made as private as it gets when it is missing.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::vector<std::string> folders;
    if (state && state[0] == '/') {
        folders = {state};
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return std::string();
        folders = {std::string(home) + "/.local", std::string(home) + "/.local/state"};
    }
    folders.push_back(folders.back() + "/folianto");
    for (const auto& folder : folders)
        if (calls.makeDirectory(folder, 0700) != 0 && errno != EEXIST)
            return std::string();
    return folders.back();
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

void FileReplacer::noteWritten(Call& call, int fd) {
    struct stat status {};
    if (call.options.takeWrittenStatus && calls.fstat(fd, status) == 0)
        call.outcome.written = status;
}

bool FileReplacer::syncDirectory(const std::string& directory) {
    int fd = calls.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a directory; there the rename is as durable as it gets.
    bool ok = calls.fsync(fd) == 0 || errno == EINVAL;
    return calls.close(fd) == 0 && ok;
}

}  // namespace folianto
