#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/CatalogueFailure.h"
#include "database/file/CatalogueReader.h"
#include "database/file/FileIdentity.h"
#include "database/file/FileReplacer.h"
#include "database/file/Leftovers.h"
#include "database/Merge.h"
#include "database/file/SettledFile.h"

namespace folianto {

class Arrival;
class LockFile;
class SystemCalls;
struct HeldCatalogue;

// The catalogue's file as a database keeps it, with other programs saving it too: read when
// the database opens, and saved under an advisory lock on the file's folder (FolderLock). A
// save whose file is no longer the one last read or written here waits until the file has
// settled, reads it again, merges (Merge) and writes the merge; one overtaken by a program
// that takes no lock does so once more, up to the bound of FileWaits. The catalogue in
// memory, and the genres counted in it, are the database's: each call that reads or writes
// the file is handed them, and keeps them in step with the file.
class LockedStore {
public:
    LockedStore(const std::string& fileName, SystemCalls& calls, const FileWaits& waits);

    // Makes the catalogue the file's books. A file cut off at its end, or held open for
    // writing by another process, is waited for first; still unsettled at the bound, what
    // could be read is the catalogue and the file stays unknown (known() is false). Throws
    // Database::Error when the file cannot be read or is not a regular file.
    void load(HeldCatalogue& catalogue);
    // Takes in the file when another program saved it since; true when that changed the
    // catalogue. Throws Database::Error when that cannot be done.
    bool reload(HeldCatalogue& catalogue);
    // Saves the catalogue, with arrival's books (when given) put in first; false when arrival
    // refused them. Throws Database::Error when it fails; arrival's books are then taken back.
    // A save of no arrival whose file cannot be written, but already holds what it would write
    // and nothing deleted here, has nothing to save and does not fail.
    bool store(HeldCatalogue& catalogue, Arrival* arrival);
    // The file is the one this database's last save wrote, and nothing was deleted here since.
    bool upToDate();
    // This book, as the catalogue held it, was deleted here: the next save deletes it from
    // whatever the file then holds.
    void removed(const Book& book);

    // The file the saves write to: the catalogue's name with its links followed.
    std::string fileSavedTo();

    // The file was read, and is known as it was read.
    bool known() const;
    // What the last reading could not take of the file, counted.
    const CatalogueReader::Untaken& untaken() const;

private:
    // Whether the file on disk is no longer the one last read or written; throws
    // CatalogueFailure(failure) when its status cannot be had.
    bool changedOnDisk(CatalogueFailure::Kind failure);
    // The same, decided from the file's bytes rather than from its status, which a shared
    // folder's file system may keep from before; throws Database::Error when it cannot be read.
    bool bytesChanged();
    // On a shared folder, the lock file taken for a reading outside a save (see LockFile);
    // none elsewhere.
    std::unique_ptr<LockFile> crossingForReading();
    // The reading, taken: makes the catalogue its merge; true when that changed it.
    bool takeIn(HeldCatalogue& catalogue, SettledFile::Reading& reading);
    // Remembers what the reading could not take of the file.
    void noteUntaken(SettledFile::Reading& reading);
    // Nothing was deleted here since the last save, and the file holds, byte for byte, what a
    // save of books would write.
    bool holdsCatalogue(const BookSet& books);
    // Writes books over the file, a rename that a shared folder refuses as busy tried again
    // until busyUntil; what the replace did: it failed, or another program wrote the file
    // meanwhile (overtaken).
    FileReplacer::Outcome write(const BookSet& books, bool shared,
                                FileReplacer::Deadline busyUntil);

    std::string fileName;
    SystemCalls& calls;
    FileWaits waits;
    SettledFile settledFile;
    FileReplacer replacer;
    Leftovers leftovers;
    Merge merge;
    FileIdentity identity;
    // The digest of the bytes last read or written here; known only then.
    std::uint64_t digest = 0;
    bool digestKnown = false;
    CatalogueReader::Untaken untakenCounts;
};

}  // namespace folianto
