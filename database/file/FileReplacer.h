#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace folianto {

class SystemCalls;

// Replaces the whole content of a file so that, whatever happens on the way (a crash, a kill,
// a full disk, a size limit), the file holds either its old content or the new one.
//
// The new content goes to a temporary file beside the target, which gets the target's owner,
// group, mode and extended attributes (ACLs, user.*), is synced and renamed over it. A
// symbolic link is followed, so the file it points to is replaced and the link stays. A
// target the user may not write is never replaced. Where the directory takes no new file, or
// a new file could not carry the target's owner, group or attributes (another user's file in
// a shared or sticky folder), a writable target is rewritten in place. A folder that opens no
// existing file for writing, keeps no mode or extended attributes and makes no hard links (the
// FUSE folders of network shares) still takes the new file: what it cannot keep is left as its
// server sets it. Its space is reserved
// first, so that a full disk fails before the old content is touched. Should the rewrite fail
// all the same, the old content is written back. While it runs, SIGINT, SIGTERM and SIGHUP
// are held, and a whole copy of the old content is kept, synced, beside the target as
// "<name>.old-XXXXXX", such as "books.txt.old-AbC123" (where the folder takes no new file, in
// $XDG_STATE_HOME/folianto/, by default ~/.local/state/folianto/): a kill or a power cut in the
// middle leaves it there.
class FileReplacer {
public:
    using Writer = std::function<void(std::ostream&)>;
    // Asked right before the new content takes the target's place; false stops the replace.
    using Check = std::function<bool()>;
    using Deadline = std::chrono::steady_clock::time_point;

    // What a replace is asked besides the new content.
    struct Options {
        // When given and it says no, the replace stops there, changing nothing (overtaken).
        Check beforeReplacing;
        // A rename over the file that a shared folder refuses as busy (an SMB server while
        // another client has the file open) is tried again after a short pause until then,
        // each time once the check has said yes again, and not past a signal that ends the
        // run. By default it is not tried again.
        Deadline retryBusyUntil = Deadline::min();
        // The status of the file as written is taken (Outcome::written).
        bool takeWrittenStatus = false;
    };
    // What a replace did.
    struct Outcome {
        // The file holds the new content; else the file and its directory are as they were.
        bool saved = false;
        // The check of Options::beforeReplacing said no.
        bool overtaken = false;
        // Saved, with Options::takeWrittenStatus: the status of the file as written, unless
        // that is unknown.
        std::optional<struct stat> written;
    };

    explicit FileReplacer(SystemCalls& calls);

    // Writes what write produces as the file's new content, and says how that went.
    Outcome replace(const std::string& path, const Writer& write);
    Outcome replace(const std::string& path, const Writer& write, const Options& options);

    // The file that path names, its symbolic links followed; empty when they cannot be
    // (a loop, a link that cannot be read, a link planted by another user). A missing file is
    // its own path. A link that another user planted in a folder that others may write to
    // (plantedNames::trusted) goes into plantedLink, when given, else that is left empty.
    std::string resolveLinks(const std::string& path, std::string* plantedLink = nullptr);

    // The folder that holds path: "." for a bare name, "/" for a name in the root. The
    // temporary files, the lock and the sweep of leftovers all go there.
    static std::string directoryOf(const std::string& path);

    // Writes a new file named from nameTemplate (ending in "XXXXXX", which is filled in), as
    // private as the file of status like: its permission bits, and its group where the user
    // may give it (else no group bits). Created new, so a link planted there is never followed;
    // synced. Its name, or empty when it failed (nothing is then left).
    std::string writeNewFile(const std::string& nameTemplate, const Writer& write,
                             const struct stat& like);
    // Gives the new file temporary the name newest, in the same folder. An older file of that
    // name (a link is moved, never followed) keeps its content under the next numbered name,
    // base.~1~, base.~2~... as numbered backups are named; where it cannot be moved (another
    // user's, in a sticky folder) the new file takes that number instead. False when the
    // file could be given no name; it is then removed.
    bool placeKeepingOlder(const std::string& temporary, const std::string& newest,
                           const std::string& base);

    // The prefix of the temporary files a save leaves beside the file while it runs.
    static std::string temporaryPrefix(const std::string& path);

private:
    // One replace: what it was asked and what it did so far.
    struct Call {
        const Options& options;
        Outcome outcome;
    };

    bool replaceByRename(Call& call, const std::string& target, const struct stat* existing,
                         int existingFd, const Writer& write, bool& inPlaceInstead);
    // Gives the new file fd the owner, group and extended attributes of the existing one
    // (open as existingFd); false when any of them cannot be given. An attribute that the
    // file system of folder keeps on no file is left out (notCarried).
    bool carriesAttributes(int fd, const struct stat& existing, int existingFd,
                           const std::string& folder);
    // The error of a call that the file system does not offer at all (EOPNOTSUPP, ENOSYS).
    static bool notSupported(int error);
    // Whether a call that failed with error only left out what the file system of folder
    // cannot keep (a mode, an extended attribute), rather than failing the save.
    bool notCarried(int error, const std::string& folder);
    // renameNoReplace, or where the folder offers neither it nor a hard link, the name
    // reserved by an exclusive creation and the file renamed over it.
    int moveNoReplace(const std::string& from, const std::string& to);
    // Renames from over to, tried again while the shared folder says busy
    // (Options::retryBusyUntil).
    int renameOver(Call& call, const std::string& from, const std::string& to,
                   const std::string& folder);
    // Runs the caller's check, if any; false (and overtaken) when it says no.
    static bool mayReplace(Call& call);
    bool rewriteInPlace(Call& call, int fd, const std::string& target, const struct stat& existing,
                        const Writer& write);
    // A synced copy of the old content, for the time of a rewrite in place; its name, or empty
    // where none could be written.
    std::string keepOldContent(const std::string& target, const std::string& old,
                               const struct stat& existing);
    // $XDG_STATE_HOME/folianto, made when missing; empty when it cannot be had.
    std::string stateFolder();
    // Takes the status of a file just written and synced, if it can be had and was asked for.
    void noteWritten(Call& call, int fd);
    bool readAll(int fd, std::string& content);
    // Writes content from the start of the file, cutting off what is left of sizeBefore.
    bool overwrite(int fd, const std::string& content, std::uint64_t sizeBefore);
    bool writeContent(int fd, const Writer& write);
    bool syncDirectory(const std::string& directory);

    SystemCalls& calls;
};

}  // namespace folianto
