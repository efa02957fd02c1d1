#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/BookSet.h"
#include "database/file/CatalogueReader.h"
#include "database/file/FileIdentity.h"

namespace folianto {

class SystemCalls;

// How long the database waits for its file. A file that another program changed counts as
// settled, so that it may be taken in and written over, once it has stopped changing: a file
// that ends in whole records once it has looked the same for `quiet` (the time since its last
// modification counts), one that does not after `quietWhenCutOff`. Another process that holds
// the file open for writing is still changing it. A save or a reload gives up after `bound`,
// whether it waits for the file to settle or for another program's save to release the
// folder's lock.
struct FileWaits {
    std::chrono::milliseconds quiet{200};
    std::chrono::milliseconds quietWhenCutOff{2000};
    std::chrono::milliseconds bound{5000};
};

// The catalogue file read once it has settled: read, then looked at again without reading it
// until it has stopped changing, or read again when it changed meanwhile. Never blocks on a
// pipe or a device.
class SettledFile {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    enum class Outcome { Taken, Unreadable, Unsettled };
    struct Reading {
        // Unreadable when the file cannot be opened or read, or is not a regular file.
        // Unsettled when it had not settled by the deadline, or a signal that ends the run
        // (endingSignals) came first: books then hold what could be read, identity unknown.
        Outcome outcome = Outcome::Unreadable;
        BookSet books;
        // Unknown when the file changed while it was read.
        FileIdentity identity;
        // A digest of the bytes read (FileIdentity::digestOf), whatever the outcome.
        std::uint64_t digest = 0;
        // Taken only: the file's bytes when it held lines that the reader could not take (a
        // record cut off at the end, a second record with a title already read), else empty;
        // and what it could not take, counted.
        std::string untakenContent;
        CatalogueReader::Untaken untaken;
    };

    SettledFile(const std::string& fileName, SystemCalls& calls, const FileWaits& waits);

    // Taken once it has settled by the rule of FileWaits and no other process holds it open
    // for writing.
    Reading readOnceSettled(const Deadline& deadline);
    // The same, but a file that ends in whole records needs no quiet time: as a database
    // opens its file, which nobody may be writing.
    Reading readAtOpening(const Deadline& deadline);
    // Waits until no other process holds the file open for writing (otherWriters); false when
    // one still does at the deadline, or a signal that ends the run came first. Throws
    // Database::Error when the file's status cannot be had.
    bool writersDone(const Deadline& deadline);

private:
    Reading read(const Deadline& deadline, std::chrono::milliseconds quietWhenWhole);

    std::string fileName;
    SystemCalls& calls;
    FileWaits waits;
    CatalogueReader reader;
};

}  // namespace folianto
