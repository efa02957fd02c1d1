/*
 * Reads the process's current and peak memory from Linux and returns freed heap memory to the
 * system.
 */
#include "bench/Memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace folianto {

namespace bench {

std::size_t peakResidentBytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024; // Linux reports KiB
}

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0;
    std::size_t resident = 0;
    // statm counts in pages, hence the multiplication below; total is read only to reach the
    // second field.
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void releaseFreeMemory() {
    ::malloc_trim(0);
}

} // namespace bench

}  // namespace folianto
