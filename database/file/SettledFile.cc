#include "database/file/SettledFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/CatalogueFailure.h"
#include "core/EndingSignals.h"
#include "database/file/OtherWriters.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// How often a file that another process holds open for writing is looked at again.
constexpr std::chrono::milliseconds writerLookEvery{20};

// How long ago, by the system clock, a file was last modified; nothing for a time to come.
std::chrono::steady_clock::duration ageOf(const struct stat& status) {
    auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    auto age = std::chrono::system_clock::now() - modified;
    if (age < std::chrono::system_clock::duration::zero())
        return std::chrono::steady_clock::duration::zero();
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}

} // namespace

SettledFile::SettledFile(const std::string& fileName, SystemCalls& calls, const FileWaits& waits)
    : fileName(fileName), calls(calls), waits(waits), reader(calls) {}

SettledFile::Reading SettledFile::readOnceSettled(const Deadline& deadline) {
    return read(deadline, waits.quiet);
}

SettledFile::Reading SettledFile::readAtOpening(const Deadline& deadline) {
    return read(deadline, std::chrono::milliseconds::zero());
}

bool SettledFile::writersDone(const Deadline& deadline) {
    for (;;) {
        struct stat status {};
        if (calls.stat(fileName, status) != 0) {
            if (errno == ENOENT)
                return true; // vanished: no writer
            throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
        }
        if (!S_ISREG(status.st_mode) || !otherWriters::holdOpen(calls, fileName, status))
            return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline ||
            !endingSignals::sleepUntil(std::min<Deadline>(deadline, now + writerLookEvery)))
            return false;
    }
}

SettledFile::Reading SettledFile::read(const Deadline& deadline,
                                       std::chrono::milliseconds quietWhenWhole) {
    using Clock = std::chrono::steady_clock;
    Reading reading;
    std::string content;
    struct stat status {};
    for (;;) {
        struct stat after {};
        if (!reader.read(fileName, content, status, after)) {
            reading.outcome = Outcome::Unreadable;
            return reading;
        }
        // Its size or time changed while it was read.
        bool moved = !FileIdentity::of(after).same(FileIdentity::of(status)) ||
                     content.size() != static_cast<std::size_t>(status.st_size);
        // Since when the file has been as it is now: its last modification counts.
        Clock::time_point since = Clock::now() - (moved ? Clock::duration::zero() : ageOf(status));
        reading.digest = FileIdentity::digestOf(content);
        BookSet fileBooks;
        CatalogueReader::Untaken untaken = CatalogueReader::insertInTitleOrder(content, fileBooks);
        bool whole = !untaken.cutOff && (content.empty() || content.back() == '\n');
        Clock::duration needed = whole ? quietWhenWhole : waits.quietWhenCutOff;
        // Looked at again, without reading it, until it has settled or changes: taken once a
        // look after the reading finds it unchanged, long enough after its last change, and
        // no other process held it open for writing before that look.
        bool confirmed = false;
        // Sleeps until next, or gives up at the deadline or at a signal that ends the run.
        auto pause = [&](Clock::time_point next) {
            return Clock::now() < deadline && endingSignals::sleepUntil(std::min(next, deadline));
        };
        for (;;) {
            if (confirmed) {
                reading.outcome = Outcome::Taken;
                reading.books.swap(fileBooks);
                // Changing while it was read, it is read again at the next save.
                reading.identity = moved ? FileIdentity{} : FileIdentity::of(status);
                if (untaken.cutOff || untaken.duplicates)
                    reading.untakenContent.swap(content);
                reading.untaken = untaken;
                return reading;
            }
            Clock::time_point now = Clock::now();
            bool settled = true;
            if (moved || now - since < needed)
                settled = pause(moved ? now + Clock::duration(waits.quiet) / 4 : since + needed);
            bool writerFree = false;
            if (settled && !moved && Clock::now() - since >= needed) {
                writerFree = !otherWriters::holdOpen(calls, fileName, status);
                if (!writerFree)
                    settled = pause(Clock::now() + writerLookEvery);
            }
            struct stat look {};
            const bool again = settled && (moved || calls.stat(fileName, look) != 0 ||
                                           !FileIdentity::of(look).same(FileIdentity::of(status)));
            // A file whose name shows another status than its open descriptor for good (a
            // network file system's kept status) is read again only until the deadline.
            if (!settled || (again && Clock::now() >= deadline)) {
                // What could be read, the file unknown: it is read again before a save.
                reading.outcome = Outcome::Unsettled;
                reading.books.swap(fileBooks);
                return reading;
            }
            if (again)
                break;
            confirmed = writerFree;
        }
    }
}

}  // namespace folianto
