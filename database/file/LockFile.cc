#include "database/file/LockFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/EndingSignals.h"
#include "core/PlantedNames.h"
#include "database/file/FileReplacer.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// How often a lock file that another save holds is looked at again.
constexpr std::chrono::milliseconds lookEvery{20};
// The breakers of one stale lock file tried in turn when killed saves left the first ones.
constexpr int breakerGenerations = 8;

std::string hostName() {
    std::vector<char> name(256, '\0');
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "unknown";
    return name.data();
}

long long nanosecondsOf(const struct timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// Whether a file last modified then has stayed so for longer than any holder keeps it, by this
// machine's clock; a time as far ahead counts too (clocks that differ by more than a save).
bool unchangedTooLong(long long modifiedNs) {
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const long long limit =
        std::chrono::duration_cast<std::chrono::nanoseconds>(LockFile::staleAfter).count();
    return now - modifiedNs > limit || modifiedNs - now > limit;
}

// The value of "key=" on a line of a lock file's bytes; empty when there is none.
std::string valueOf(const std::string& bytes, const std::string& key) {
    const std::string start = "\n" + key + "=";
    const auto at = bytes.find(start);
    if (at == std::string::npos)
        return std::string();
    const auto from = at + start.size();
    return bytes.substr(from, bytes.find('\n', from) - from);
}

// Whether the lock file's holder is a process of this host that has ended (a kill's leftover),
// or this very process, which holds no lock file when it looks for one (one of its saves at a
// time, under the folder's lock): a leftover of an earlier process of the same number.
bool holderGone(const std::string& bytes, const std::string& host) {
    if (valueOf(bytes, "host") != host)
        return false;
    const std::string digits = valueOf(bytes, "pid");
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const pid_t holder = static_cast<pid_t>(std::stol(digits));
    if (holder <= 0)
        return false;
    return holder == ::getpid() || (::kill(holder, 0) != 0 && errno == ESRCH);
}

// Whether the time a lock file's holder wrote into it is as old as unchangedTooLong has it;
// true for a file that names no time (cut off, or no lock a save made).
bool writtenLongAgo(const std::string& bytes) {
    const std::string time = valueOf(bytes, "time");
    const std::string seconds = time.substr(0, time.find('.'));
    if (seconds.empty() || seconds.size() > 12 ||
        !std::all_of(seconds.begin(), seconds.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return unchangedTooLong(std::stoll(seconds) * 1000000000LL);
}

} // namespace

std::string LockFile::nameFor(const std::string& target) {
    return target + ".lock";
}

LockFile::LockFile(SystemCalls& calls, const std::string& target, Deadline deadline)
    : calls(calls), path(nameFor(target)) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    char time[64];
    std::snprintf(time, sizeof time, "%lld.%09lld",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::seconds>(since).count()),
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() %
                      1000000000LL));
    content = "folianto lock\nhost=" + hostName() + "\npid=" + std::to_string(::getpid()) +
              "\ntime=" + time + "\n";
    for (;;) {
        const Attempt attempt = create();
        if (attempt == Attempt::Made) {
            mine = true;
            return;
        }
        // A folder that takes no new file: the save goes on under the folder's lock, as it
        // would write in place there.
        if (attempt == Attempt::Impossible)
            return;
        const Found found = look();
        if (found.exists && !found.trusted)
            return; // planted where anyone may plant a name: never waited for
        bool wait = found.exists;
        if (found.exists && found.stale) {
            const TakeOver outcome = takeOver(found);
            if (outcome == TakeOver::LeftAlone)
                return;
            wait = outcome == TakeOver::AnotherBreaks;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || endingSignals::arrived()) {
            heldElsewhere = true;
            return;
        }
        if (wait && !endingSignals::sleepUntil(std::min<Deadline>(deadline, now + lookEvery))) {
            heldElsewhere = true;
            return;
        }
    }
}

LockFile::~LockFile() {
    if (!mine)
        return;
    // Only while it is still the one made here: a save that outlasted staleAfter may have had
    // it taken over, and the new holder's stays.
    std::string bytes;
    if (readWhole(path, bytes) && bytes == content)
        calls.unlink(path);
}

bool LockFile::busy() const {
    return heldElsewhere;
}

bool LockFile::held() const {
    return mine;
}

LockFile::Attempt LockFile::create() {
    // O_EXCL fails on any name that is there, a link included, so nothing is written through
    // one; O_NOFOLLOW says so again for file systems that would.
    const int fd =
        calls.open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return Attempt::Exists;
        // A server may refuse the creation of a name that is there with another error (sshfs
        // gives SFTP's generic failure as EPERM when the kernel did not know the name): only
        // a folder where nothing is there takes no new file.
        struct stat status {};
        return calls.lstat(path, status) == 0 ? Attempt::Exists : Attempt::Impossible;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t count = calls.write(fd, content.data() + done, content.size() - done);
        written = count > 0 || (count < 0 && errno == EINTR);
        if (count > 0)
            done += static_cast<std::size_t>(count);
    }
    written = calls.close(fd) == 0 && written;
    if (!written) {
        calls.unlink(path);
        return Attempt::Impossible;
    }
    return Attempt::Made;
}

LockFile::Found LockFile::look() {
    Found found;
    struct stat status {};
    if (calls.lstat(path, status) != 0) {
        // Gone meanwhile; or not to be looked at, and then not to be waited for either.
        found.exists = errno != ENOENT;
        found.trusted = false;
        return found;
    }
    found.exists = true;
    found.modifiedNs = nanosecondsOf(status.st_mtim);
    struct stat folder {};
    found.trusted = calls.stat(FileReplacer::directoryOf(path), folder) == 0 &&
                    plantedNames::trusted(status.st_uid, folder);
    // A link or anything but a regular file is no lock a save made: judged by its age alone.
    if (S_ISREG(status.st_mode))
        readWhole(path, found.bytes);
    // The time its holder wrote into it counts too, where it wrote one: a status that a
    // network file system keeps from an earlier lock file of the same name (sshfs keeps it for
    // 20 s) would make a fresh lock look old.
    found.stale = holderGone(found.bytes, hostName()) ||
                  (unchangedTooLong(found.modifiedNs) && writtenLongAgo(found.bytes));
    return found;
}

// Two saves, on two machines, may find the same stale lock file at once, and a rename or an
// unlink of it by one may come after the other has already put its own lock in its place. So
// only the save that creates the breaker exclusively, a file named after the stale lock's bytes
// and time, removes it, and only once it has read it again, under the breaker, and found it the
// same: the other's creation of that breaker fails, and it waits and looks again, to find the
// new holder's lock or none (the exclusive creation then decides between them). A save that
// comes later to the same stale lock, when the breaker has gone again, reads the new lock under
// its breaker, finds it changed and leaves it. A breaker is held for one reading and one
// removal; one older than staleAfter is a killed save's, and the next of a numbered row is
// tried instead, so two saves hold breakers of one stale lock together only when one of them
// stood still for longer than staleAfter in those moments.
LockFile::TakeOver LockFile::takeOver(const Found& found) {
    char key[40];
    std::snprintf(key, sizeof key, "%016zx%016llx", std::hash<std::string>()(found.bytes),
                  static_cast<unsigned long long>(found.modifiedNs));
    const std::string breakers = path + ".break-" + key + "-";
    for (int generation = 1; generation <= breakerGenerations; ++generation) {
        const std::string breaker = breakers + std::to_string(generation);
        const int fd = calls.open(breaker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST)
                return TakeOver::LeftAlone;
            struct stat status {};
            if (calls.lstat(breaker, status) != 0 || !unchangedTooLong(nanosecondsOf(status.st_mtim)))
                return TakeOver::AnotherBreaks;
            continue; // a killed save's breaker
        }
        calls.close(fd);
        const Found again = look();
        bool removed = true;
        if (again.exists && again.bytes == found.bytes && again.modifiedNs == found.modifiedNs)
            removed = calls.unlink(path) == 0 || errno == ENOENT;
        calls.unlink(breaker);
        for (int earlier = 1; earlier < generation; ++earlier)
            calls.unlink(breakers + std::to_string(earlier));
        return removed ? TakeOver::Removed : TakeOver::LeftAlone;
    }
    return TakeOver::LeftAlone;
}

bool LockFile::readWhole(const std::string& name, std::string& bytes) {
    const int fd = calls.open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        return false;
    bytes.clear();
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const ssize_t count = calls.read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        ok = count >= 0 && bytes.size() < 65536; // a lock file is a few lines
        if (count <= 0 || !ok)
            break;
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    calls.close(fd);
    return ok;
}

}  // namespace folianto
