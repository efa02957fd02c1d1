#pragma once

#include <sys/resource.h>

namespace folianto {

// While it lives, no file of this process may grow beyond the given size: writes past it fail
// (the signal that would end the process is ignored). Works for root as well, unlike file
// permissions, so a test can make a save fail anywhere.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit previous;
};

}  // namespace folianto
