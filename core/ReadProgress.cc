/*
 * Carries a stop request one way and byte counts the other through atomics, with no lock.
 */
#include "core/ReadProgress.h"

namespace folianto {

void ReadProgress::cancel() {
    stop = true;
}

bool ReadProgress::cancelled() const {
    return stop;
}

void ReadProgress::check() const {
    if (stop)
        throw Cancelled();
}

void ReadProgress::reached(std::size_t done, std::size_t total) {
    totalBytes = total;
    doneBytes = done;
}

double ReadProgress::fraction() const {
    const std::size_t total = totalBytes;
    const std::size_t done = doneBytes;
    // Without this, a total of zero would pass the next test and show as finished.
    if (total == 0)
        return 0;
    return done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
}

} // namespace folianto
