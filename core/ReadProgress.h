#pragma once

#include <atomic>
#include <cstddef>

namespace folianto {

// How far the reading of a file to import has come, and whether the user wants it stopped:
// shared by the thread that reads and the window that shows it, each side from its own thread.
class ReadProgress {
public:
    // What the reading throws once it finds that it was cancelled: nothing was changed.
    struct Cancelled {};

    // Asks the reading to stop; it stops at its next look.
    void cancel();
    bool cancelled() const;
    // Throws Cancelled when the reading was asked to stop.
    void check() const;
    // The reading has come through done bytes of total.
    void reached(std::size_t done, std::size_t total);
    // The part read so far, from 0 to 1; 0 before the first report.
    double fraction() const;

private:
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> doneBytes{0};
    std::atomic<std::size_t> totalBytes{0};
};

} // namespace folianto
