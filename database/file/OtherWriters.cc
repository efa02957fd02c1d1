#include "database/file/OtherWriters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

using Clock = std::chrono::steady_clock;

bool isNumber(const std::string& name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return true;
}

enum class Lease { NoWriter, Writer, Unknown };

// A read lease, taken and given back at once: the kernel refuses it (EAGAIN) while any
// process, this one included, holds the file open for writing. Only the file's owner, or a
// process with CAP_LEASE, may take one; local file systems only.
Lease askByLease(SystemCalls& calls, const std::string& path, const struct stat& file) {
    const int fd = calls.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        return Lease::Unknown;
    Lease answer = Lease::Unknown;
    struct stat status {};
    if (calls.fstat(fd, status) == 0 && status.st_dev == file.st_dev &&
        status.st_ino == file.st_ino) {
        if (calls.setLease(fd, F_RDLCK) == 0) {
            calls.setLease(fd, F_UNLCK);
            answer = Lease::NoWriter;
        } else if (errno == EAGAIN) {
            answer = Lease::Writer;
        }
    }
    calls.close(fd);
    return answer;
}

// Whether the descriptor was opened to write: its open flags, in octal, on the "flags:" line
// of /proc/PID/fdinfo/FD.
bool opensForWriting(SystemCalls& calls, const std::string& info) {
    const int fd = calls.open(info, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t count = calls.read(fd, text, sizeof text - 1);
    calls.close(fd);
    if (count <= 0)
        return false;
    text[count] = '\0';
    const std::string lines(text);
    const auto at = lines.find("flags:");
    if (at == std::string::npos)
        return false;
    const long flags = std::strtol(lines.c_str() + at + 6, nullptr, 8);
    return (flags & O_ACCMODE) != O_RDONLY;
}

enum class Look { Found, None, OutOfTime };

Look holdsForWriting(SystemCalls& calls, const std::string& process, const struct stat& file,
                     Clock::time_point until) {
    const std::string folder = "/proc/" + process;
    std::vector<std::string> fds;
    if (calls.listDirectory(folder + "/fd", fds) != 0)
        return Look::None; // another user's, or gone
    for (const auto& fd : fds) {
        if (Clock::now() >= until)
            return Look::OutOfTime;
        // The status of what the descriptor opens: pipes and sockets have a device of their
        // own and never match a file's.
        struct stat status {};
        if (!isNumber(fd) || calls.stat(folder + "/fd/" + fd, status) != 0 ||
            status.st_dev != file.st_dev || status.st_ino != file.st_ino)
            continue;
        if (opensForWriting(calls, folder + "/fdinfo/" + fd))
            return Look::Found;
    }
    return Look::None;
}

} // namespace

bool otherWriters::holdOpen(SystemCalls& calls, const std::string& path, const struct stat& file) {
    const Lease lease = askByLease(calls, path, file);
    if (lease != Lease::Unknown)
        return lease == Lease::Writer;
    std::vector<std::string> processes;
    if (calls.listDirectory("/proc", processes) != 0)
        return false;
    const auto until = Clock::now() + lookFor;
    const std::string self = std::to_string(::getpid());
    // Another user's /proc/PID/fd cannot be listed: only this user's processes are looked at.
    for (const auto& process : processes) {
        if (!isNumber(process) || process == self)
            continue;
        const Look look = holdsForWriting(calls, process, file, until);
        if (look == Look::Found)
            return true;
        if (look == Look::OutOfTime)
            return false;
    }
    return false;
}

}  // namespace folianto
