#include "database/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "database/FileReplacer.h"
#include "database/SystemCalls.h"

FolderLock::FolderLock(SystemCalls& calls, const std::string& path)
    : calls(calls),
      fd(calls.open(FileReplacer::directoryOf(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)) {
    if (fd < 0)
        return;
    // flock() (from BSD, in Linux and glibc) on the folder's descriptor, retried when a signal
    // interrupts the wait.
    int result;
    do
        result = calls.flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) { // a file system without locks
        calls.close(fd);
        fd = -1;
    }
}

FolderLock::~FolderLock() {
    if (fd >= 0)
        calls.close(fd); // releases the lock
}
