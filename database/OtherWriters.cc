#include "database/OtherWriters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace folianto {

namespace {

struct Closing {
    void operator()(DIR* directory) const {
        ::closedir(directory);
    }
};
using Directory = std::unique_ptr<DIR, Closing>;

bool isNumber(const char* name) {
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

// Whether the descriptor was opened to write: its open flags, in octal, on the "flags:" line
// of /proc/PID/fdinfo/FD.
bool opensForWriting(const std::string& process, const char* fd) {
    std::ifstream info("/proc/" + process + "/fdinfo/" + fd);
    for (std::string line; std::getline(info, line);)
        if (line.rfind("flags:", 0) == 0) {
            const long flags = std::strtol(line.c_str() + 6, nullptr, 8);
            return (flags & O_ACCMODE) != O_RDONLY;
        }
    return false;
}

bool holdsForWriting(const std::string& process, const struct stat& file) {
    Directory fds(::opendir(("/proc/" + process + "/fd").c_str()));
    if (!fds)
        return false; // another user's, or gone
    while (const dirent* entry = ::readdir(fds.get())) {
        if (!isNumber(entry->d_name))
            continue;
        // Pipes, sockets and the like have no path: only a file's descriptor is looked at.
        char target[2];
        if (::readlinkat(::dirfd(fds.get()), entry->d_name, target, sizeof target) < 1 ||
            target[0] != '/')
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(fds.get()), entry->d_name, &status, 0) != 0 ||
            status.st_dev != file.st_dev || status.st_ino != file.st_ino)
            continue;
        if (opensForWriting(process, entry->d_name))
            return true;
    }
    return false;
}

} // namespace

bool otherWriters::holdOpen(const struct stat& file) {
    Directory processes(::opendir("/proc"));
    if (!processes)
        return false;
    const std::string self = std::to_string(::getpid());
    // Another user's /proc/PID/fd cannot be listed: only this user's processes are looked at.
    while (const dirent* entry = ::readdir(processes.get())) {
        if (isNumber(entry->d_name) && entry->d_name != self &&
            holdsForWriting(entry->d_name, file))
            return true;
    }
    return false;
}

}  // namespace folianto
