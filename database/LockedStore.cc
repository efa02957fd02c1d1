#include "database/LockedStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>
#include <sstream>
#include <utility>

#include "core/CatalogueFailure.h"
#include "database/Arrival.h"
#include "database/file/BookFile.h"
#include "database/file/FolderLock.h"
#include "database/HeldCatalogue.h"
#include "database/file/LockFile.h"
#include "database/file/SystemCalls.h"

namespace folianto {

namespace {

// The books as the file holds them.
void writeBooks(const BookSet& books, std::ostream& out) {
    for (const auto& book : books)
        out << book << '\n';
}

} // namespace

LockedStore::LockedStore(const std::string& fileName, SystemCalls& calls, const FileWaits& waits)
    : fileName(fileName), calls(calls), waits(waits), settledFile(fileName, calls, waits),
      replacer(calls), leftovers(calls, replacer) {}

std::unique_ptr<LockFile> LockedStore::crossingForReading() {
    // A shared folder's server may show no file for a moment while another machine's save
    // puts its new one in place (gvfs's SMB folders remove the old file before the rename):
    // read under the lock file, no save is under way.
    std::string target = replacer.resolveLinks(fileName);
    if (target.empty())
        target = fileName;
    if (!calls.isShared(FileReplacer::directoryOf(target)))
        return nullptr;
    return std::make_unique<LockFile>(calls, target,
                                      std::chrono::steady_clock::now() + waits.bound);
}

void LockedStore::load(HeldCatalogue& catalogue) {
    catalogue.genreCounts.forget();
    // Held elsewhere for the whole bound, the file is read all the same, as it is.
    const std::unique_ptr<LockFile> crossing = crossingForReading();
    // Another program may be writing the file: one cut off at its end, or held open for
    // writing, is waited for as a save waits for it; one that ends in whole records is taken
    // at once otherwise. Still unsettled at the bound, what could be read is the catalogue,
    // and the file's identity stays unknown: the next save reads it again, once it has
    // settled, before it writes, and so never writes over the writer's books.
    SettledFile::Reading reading =
        settledFile.readAtOpening(std::chrono::steady_clock::now() + waits.bound);
    if (reading.outcome == SettledFile::Outcome::Unreadable)
        throw CatalogueFailure(CatalogueFailure::Kind::cannotOpen);
    catalogue.books.swap(reading.books);
    identity = reading.identity;
    digest = reading.digest;
    digestKnown = reading.identity.known;
    if (reading.outcome == SettledFile::Outcome::Taken)
        noteUntaken(reading);
}

bool LockedStore::reload(HeldCatalogue& catalogue) {
    if (!changedOnDisk(CatalogueFailure::Kind::cannotOpen))
        return false;
    std::string target = replacer.resolveLinks(fileName);
    FolderLock lock(calls, target.empty() ? fileName : target,
                    std::chrono::steady_clock::now() + waits.bound);
    if (lock.busy())
        throw CatalogueFailure(CatalogueFailure::Kind::cannotOpen);
    const std::unique_ptr<LockFile> crossing = crossingForReading();
    if (crossing && crossing->busy())
        throw CatalogueFailure(CatalogueFailure::Kind::cannotOpen);
    SettledFile::Reading reading =
        settledFile.readOnceSettled(std::chrono::steady_clock::now() + waits.bound);
    if (reading.outcome != SettledFile::Outcome::Taken)
        throw CatalogueFailure(CatalogueFailure::Kind::cannotOpen);
    noteUntaken(reading);
    return takeIn(catalogue, reading);
}

bool LockedStore::store(HeldCatalogue& catalogue, Arrival* arrival) {
    std::string planted;
    std::string target = replacer.resolveLinks(fileName, &planted);
    if (target.empty() && !planted.empty())
        throw CatalogueFailure::plantedLink(planted);
    if (target.empty())
        throw CatalogueFailure(CatalogueFailure::Kind::cannotSave); // as the replacer would find it
    // Held for the reading, the merge and the writing only: another window's save waits for
    // this one, and this one's leftovers check cannot meet that save's temporary file.
    const auto lockDeadline = std::chrono::steady_clock::now() + waits.bound;
    FolderLock lock(calls, target, lockDeadline);
    if (lock.busy())
        throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
    // The folder's lock stays on this machine where other machines write the folder too: there
    // the saves of every machine take turns under a lock file beside the catalogue as well.
    const bool shared = calls.isShared(FileReplacer::directoryOf(target));
    std::unique_ptr<LockFile> crossing;
    if (shared) {
        crossing = std::make_unique<LockFile>(calls, target, lockDeadline);
        if (crossing->busy())
            throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
    }
    SettledFile::Deadline deadline = std::chrono::steady_clock::now() + waits.bound;
    try {
        leftovers.sweep(target);
        for (;;) {
            // A writer that pauses between two records, or that opened the file and has not
            // written yet (a script that appends at its end), leaves a file that looks whole
            // and unchanged: as long as it holds the file open for writing, it is not done, and
            // a new file renamed over it would leave its books in the old one. Asked of the
            // kernel in one call for a file of this user's (otherWriters).
            if (!settledFile.writersDone(deadline))
                throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
            // Under the lock file, no other machine's save writes: what the file holds now is
            // what this save merges with.
            if (shared ? bytesChanged() : changedOnDisk(CatalogueFailure::Kind::cannotSave)) {
                // Never write over what another program saved without having read it, nor
                // over a file that another program is still writing.
                SettledFile::Reading reading = settledFile.readOnceSettled(deadline);
                if (reading.outcome != SettledFile::Outcome::Taken)
                    throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
                noteUntaken(reading);
                takeIn(catalogue, reading);
            }
            if (arrival && !arrival->put(catalogue))
                return false;
            if (!leftovers.keepUntaken(target))
                throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
            const FileReplacer::Outcome written = write(catalogue.books, shared, deadline);
            if (written.saved)
                break;
            // A file that cannot be written (this user may only read it) loses nothing of the
            // user's when it already holds what this save would write: no failure.
            if (!written.overtaken && !arrival && holdsCatalogue(catalogue.books))
                return true;
            if (!written.overtaken || std::chrono::steady_clock::now() >= deadline)
                throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
            // Changed since it was read: read again and merge again.
            if (arrival)
                arrival->takeBack(catalogue);
        }
        merge.written();
        leftovers.forget();
    } catch (...) {
        // The user is told the books were not saved, so they are not kept either.
        if (arrival)
            arrival->takeBack(catalogue);
        throw;
    }
    return true;
}

FileReplacer::Outcome LockedStore::write(const BookSet& books, bool shared,
                                         FileReplacer::Deadline busyUntil) {
    // On a shared folder the bytes written are kept as a digest, for the next save to compare.
    std::string rendered;
    if (shared) {
        std::ostringstream out;
        writeBooks(books, out);
        rendered = out.str();
    }
    FileReplacer::Options options;
    // Programs that take no lock may have written the file meanwhile. A status that a shared
    // folder shows from before is confirmed by the bytes.
    options.beforeReplacing = [this, shared] {
        try {
            return !changedOnDisk(CatalogueFailure::Kind::cannotSave) || (shared && !bytesChanged());
        } catch (const Database::Error&) {
            return false; // the next round reports it
        }
    };
    options.retryBusyUntil = busyUntil;
    options.takeWrittenStatus = true;
    FileReplacer::Outcome outcome = replacer.replace(
        fileName,
        [&books, shared, &rendered](std::ostream& out) {
            if (shared)
                out << rendered;
            else
                writeBooks(books, out);
        },
        options);
    if (!outcome.saved)
        return outcome;
    // Unknown, the next save reads the file again: no harm but the time.
    identity = outcome.written ? FileIdentity::of(*outcome.written) : FileIdentity{};
    identity.written = true;
    digest = FileIdentity::digestOf(rendered);
    digestKnown = shared;
    return outcome;
}

bool LockedStore::bytesChanged() {
    std::string content;
    struct stat status {}, after {};
    if (!CatalogueReader(calls).read(fileName, content, status, after)) {
        if (errno == ENOENT)
            return false; // vanished: nothing to take in, the next save simply writes it
        throw CatalogueFailure(CatalogueFailure::Kind::cannotSave);
    }
    return !digestKnown || FileIdentity::digestOf(content) != digest;
}

bool LockedStore::upToDate() {
    return identity.written && merge.nothingRemoved() &&
           !changedOnDisk(CatalogueFailure::Kind::cannotSave);
}

bool LockedStore::holdsCatalogue(const BookSet& books) {
    if (!merge.nothingRemoved())
        return false;
    std::string content;
    struct stat status {
    }, after{};
    if (!CatalogueReader(calls).read(fileName, content, status, after))
        return false;
    std::ostringstream out;
    writeBooks(books, out);
    return out && out.str() == content;
}

void LockedStore::removed(const Book& book) {
    merge.removed(book);
}

std::string LockedStore::fileSavedTo() {
    return replacer.resolveLinks(fileName);
}

bool LockedStore::known() const {
    return identity.known;
}

const CatalogueReader::Untaken& LockedStore::untaken() const {
    return untakenCounts;
}

bool LockedStore::changedOnDisk(CatalogueFailure::Kind failure) {
    struct stat status {};
    if (calls.stat(fileName, status) != 0) {
        if (errno == ENOENT)
            return false; // vanished: nothing to take in, the next save simply writes it
        throw CatalogueFailure(failure);
    }
    return !FileIdentity::of(status).same(identity);
}

bool LockedStore::takeIn(HeldCatalogue& catalogue, SettledFile::Reading& reading) {
    bool changed = merge.takeIn(catalogue.books, reading.books);
    catalogue.genreCounts.forget();
    identity = reading.identity;
    digest = reading.digest;
    digestKnown = reading.identity.known;
    return changed;
}

void LockedStore::noteUntaken(SettledFile::Reading& reading) {
    leftovers.remember(std::move(reading.untakenContent));
    untakenCounts = reading.untaken;
}

}  // namespace folianto
