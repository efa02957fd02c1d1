/*
 * Lowers the process's file size limit for the object's lifetime and then restores it.
 */
#include "tests/support/FileSizeLimit.h"

#include <signal.h>

#include <stdexcept>

namespace folianto {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
        throw std::runtime_error("cannot read the file size limit");
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    // Lowers just the soft limit. The hard one stays as it was, so an unprivileged process can
    // raise the soft one again.
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
        throw std::runtime_error("cannot set the file size limit");
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace folianto
