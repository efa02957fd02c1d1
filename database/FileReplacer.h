#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <sys/stat.h>

class SystemCalls;

// Replaces the whole content of a file so that, whatever happens on the way (a crash, a kill,
// a full disk, a size limit), the file holds either its old content or the new one.
//
// The new content goes to a temporary file beside the target, which is synced and renamed
// over it. A symbolic link is followed, so the file it points to is replaced and the link
// stays. A target the user may not write is never replaced. Only where the directory takes
// no new file but the target is writable is the target rewritten in place. Its space is
// reserved first, so that a full disk fails before the old content is touched. Should the
// rewrite fail all the same, the old content is written back.
class FileReplacer {
public:
    using Writer = std::function<void(std::ostream&)>;
    // Asked right before the new content takes the target's place; false stops the replace.
    using Check = std::function<bool()>;

    explicit FileReplacer(SystemCalls& calls);

    // Writes what write produces as the file's new content; false when it failed,
    // in which case the file and its directory are as they were. On success, written (when
    // given) receives the status of the file as written, or is left alone when that is unknown
    // (writtenKnown then says false). When beforeReplacing is given and says no, the replace
    // stops there, changing nothing, and overtaken() says so.
    bool replace(const std::string& path, const Writer& write, struct stat* written = nullptr,
                 bool* writtenKnown = nullptr, const Check& beforeReplacing = nullptr);
    // Whether the last replace was stopped by its check.
    bool overtaken() const;

    // The file that path names, its symbolic links followed; empty when they cannot be
    // (a loop, a link that cannot be read). A missing file is its own path.
    std::string resolveLinks(const std::string& path);

    // The folder that holds path: "." for a bare name, "/" for a name in the root. The
    // temporary files, the lock and the sweep of leftovers all go there.
    static std::string directoryOf(const std::string& path);

    // The prefix of the temporary files a save leaves beside the file while it runs.
    static std::string temporaryPrefix(const std::string& path);

private:
    bool replaceByRename(const std::string& target, const struct stat* existing,
                         const Writer& write, bool& directoryRefused);
    // Runs the caller's check, if any; false (and overtaken) when it says no.
    bool mayReplace();
    bool rewriteInPlace(int fd, const Writer& write);
    // Takes the status of a file just written and synced, if it can be had.
    void noteWritten(int fd);
    bool readAll(int fd, std::string& content);
    // Writes content from the start of the file, cutting off what is left of sizeBefore.
    bool overwrite(int fd, const std::string& content, std::uint64_t sizeBefore);
    bool writeContent(int fd, const Writer& write);
    bool syncDirectory(const std::string& directory);

    SystemCalls& calls;
    struct stat* written = nullptr;
    bool* writtenKnown = nullptr;
    const Check* beforeReplacing = nullptr;
    bool stopped = false;
};
