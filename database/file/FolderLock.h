#pragma once

#include <chrono>
#include <string>

namespace folianto {

class SystemCalls;

// The advisory lock (flock) that every save of a catalogue file takes on the file's folder,
// held while the object lives. Another window's save waits for this one. One save's sweep of
// leftovers cannot meet another save's temporary file. Where the file system offers no lock,
// it holds nothing and the merge still takes in what it finds.
class FolderLock {
public:
    // Waits for the lock on the folder that holds path until the deadline, or until a signal
    // that ends the run arrives (endingSignals); busy() then.
    FolderLock(SystemCalls& calls, const std::string& path,
               std::chrono::steady_clock::time_point deadline);
    // Releases the lock.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Another process held the lock for the whole wait, or the wait was ended by a signal.
    bool busy() const;

private:
    SystemCalls& calls;
    // The folder's descriptor, whose closing releases the lock; -1 when there is no lock.
    int fd;
    bool heldElsewhere = false;
};

}  // namespace folianto
