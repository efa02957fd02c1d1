#pragma once

#include <chrono>
#include <string>

namespace folianto {

class SystemCalls;

// The lock that a second machine sees: a file created exclusively beside the catalogue,
// "<name>.lock" ("books.txt.lock"), which SFTP, NFS and SMB carry to the server as such, held
// while the object lives and removed when it ends. It names its holder in four lines:
//
//     folianto lock
//     host=laptop
//     pid=4242
//     time=1767475200.123456789
//
// A lock file is stale, and taken over, when its host is this one and its process is gone (a
// kill's leftover), or when it has not changed for longer than any save takes (staleAfter: by
// its modification time and by the time written in it, against this machine's clock). It
// is never followed through a link nor written through. One that cannot be gone by (another
// user's, planted in a folder that others write to: plantedNames::trusted) or that
// cannot be removed once stale is left alone, and the save goes on under the folder's own
// lock (FolderLock): such a file never blocks this user for ever.
class LockFile {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // How long a lock file may stay as it is before it counts as a leftover: a save holds it
    // for at most the bound of its waits (5 s) and the time its writing takes, well under this
    // even for a million books on a slow share.
    static constexpr std::chrono::seconds staleAfter{30};

    // The name of the lock file of the catalogue file target.
    static std::string nameFor(const std::string& target);

    // Waits for the lock of the catalogue file target until the deadline, or until a signal
    // that ends the run arrives (endingSignals); busy() then.
    LockFile(SystemCalls& calls, const std::string& target, Deadline deadline);
    // Removes the lock file when it is still the one made here.
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Another save held the lock for the whole wait, or the wait was ended by a signal.
    bool busy() const;
    // The lock file was made here and is held.
    bool held() const;

private:
    // The lock file as another save left it.
    struct Found {
        bool exists = false;
        bool trusted = true; // may be gone by (plantedNames::trusted)
        bool stale = false;
        std::string bytes;
        long long modifiedNs = 0;
    };
    enum class Attempt { Made, Exists, Impossible };
    // What became of a stale lock file: removed here, being removed by another save, or left
    // alone as one that cannot be removed.
    enum class TakeOver { Removed, AnotherBreaks, LeftAlone };

    Attempt create();
    Found look();
    // Removes the stale lock file found, unless another save took it over first.
    TakeOver takeOver(const Found& found);
    // The bytes of the file at name, opened without following a link; false when it cannot be.
    bool readWhole(const std::string& name, std::string& bytes);

    SystemCalls& calls;
    std::string path;
    std::string content;
    bool mine = false;
    bool heldElsewhere = false;
};

}  // namespace folianto
