#include "core/FailureLog.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "core/PlantedNames.h"

namespace folianto {

namespace {

const char logName[] = "log.txt";
// O_NONBLOCK: a pipe planted there with no reader fails at once rather than wait for one.
const int appending = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Opens the file that the link log.txt names, when the link may be followed; -1 otherwise.
int openThroughLink() {
    // O_PATH with O_NOFOLLOW opens the link itself: its owner and its target are read from
    // the one link, which cannot be swapped for another in between.
    int link = ::open(logName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0)
        return -1;
    struct stat linkStatus {}, folder {};
    std::vector<char> target(4096);
    ssize_t length = -1;
    if (::fstat(link, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode) &&
        ::stat(".", &folder) == 0 &&
        plantedNames::trusted(linkStatus.st_uid, folder))
        length = ::readlinkat(link, "", target.data(), target.size() - 1);
    ::close(link);
    if (length <= 0)
        return -1;
    return ::open(std::string(target.data(), static_cast<std::size_t>(length)).c_str(), appending,
                  0666);
}

bool writeAll(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Where a folder appends to no existing file (the FUSE folders of network shares, which open
// an existing file to write only to truncate it), the log is written whole to a new file, its
// old lines first, and renamed over the old one.
bool appendByRenaming(const std::string& text) {
    int old = ::open(logName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (old < 0)
        return false;
    std::string content;
    char chunk[4096];
    ssize_t count;
    while ((count = ::read(old, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<std::size_t>(count));
    ::close(old);
    if (count < 0)
        return false;
    char name[] = ".log.txt.saving-XXXXXX";
    int fd = ::mkostemp(name, O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = writeAll(fd, content + text);
    written = ::close(fd) == 0 && written && ::rename(name, logName) == 0;
    if (!written)
        ::unlink(name);
    return written;
}

} // namespace

void failureLog::append(const std::string& text) {
    int fd = ::open(logName, appending | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == ELOOP)
        fd = openThroughLink();
    bool written = false;
    if (fd >= 0) {
        written = writeAll(fd, text);
        written = ::close(fd) == 0 && written;
    } else if (errno == EOPNOTSUPP || errno == ENOTSUP) {
        written = appendByRenaming(text);
    }
    if (!written)
        std::cerr << text << std::endl;
}

}  // namespace folianto
