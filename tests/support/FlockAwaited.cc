/*
 * Looks through the kernel's lock list for a waiting flock on the file's inode.
 */
#include "tests/support/FlockAwaited.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace folianto {

bool flockAwaited(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    // The colon and space bound the number, so inode 567 matches neither 1567 nor 5678.
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
}

} // namespace folianto
