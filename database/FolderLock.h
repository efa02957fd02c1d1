#pragma once

#include <string>

class SystemCalls;

// The advisory lock (flock) that every save of a catalogue file takes on the file's folder,
// held while the object lives. Another window's save waits for this one. One save's sweep of
// leftovers cannot meet another save's temporary file. Where the file system offers no lock,
// it holds nothing and the merge still takes in what it finds.
class FolderLock {
public:
    // Waits for the lock on the folder that holds path.
    FolderLock(SystemCalls& calls, const std::string& path);
    // Releases the lock.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    SystemCalls& calls;
    // The folder's descriptor, whose closing releases the lock; -1 when there is no lock.
    int fd;
};
