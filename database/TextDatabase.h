#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Database.h"
#include "core/PollingWaiter.h"
#include "database/CatalogueReader.h"
#include "database/FileReplacer.h"
#include "database/GenreCounts.h"
#include "database/SearchProcess.h"

class SystemCalls;
struct stat;

// The catalogue held in memory and mirrored in a text file of four lines per book. The file
// is read when the database is built, rewritten after every book added, and rewritten once
// more when the database is destroyed, unless its last save left nothing new to write.
//
// Other programs may save the same file meanwhile: another window on it, a sync tool that
// renames its copy over it or rewrites it in place. Each save therefore takes an advisory
// lock on the file's directory and checks whether the file is still the one last read or
// written here. When it is not, the save waits until the file has settled, reads it again and
// writes the merge. The merge is the file's books as it holds them, less the books deleted
// here since the last save that it still holds with the same four values. The book being
// added joins them unless the file holds its title. The catalogue in memory becomes that
// merge. When the file holds
// lines that the reader could not take, they are kept beside it ("books.txt~") before a save
// writes over them; an older copy moves to a numbered name ("books.txt.~1~"...).
class TextDatabase : public Database {
public:
    // When a file that another program changed counts as settled, so that it may be taken in
    // and written over. A file that ends in whole records settles once it has looked the same
    // for `quiet` (the time since its last modification counts); one that does not, after
    // `quietWhenCutOff`.
    // A save or a reload that finds it still changing after `bound` gives up; so does one that
    // waits that long for another program's save to release the folder's lock. Another
    // process that holds the file open for writing is still changing it.
    struct Settling {
        std::chrono::milliseconds quiet{200};
        std::chrono::milliseconds quietWhenCutOff{2000};
        std::chrono::milliseconds bound{5000};
    };

    // Boost.Regex bounds the work of each match, but not of a whole search, and in some
    // constructs not even of one. So a search builds and matches in a process of its own. That
    // process is stopped after this long, with a SearchFailure of the time limit, unless the
    // database is built with another limit.
    static constexpr std::chrono::seconds searchTimeLimit = SearchProcess::defaultTimeLimit;

    // Loads the file, creating it empty when it is missing; throws Database::Error when it
    // can be neither read nor created. A file cut off at its end, or held open for writing by
    // another process, is waited for first, up to Settling's bound.
    explicit TextDatabase(const std::string& fileName);
    // The same, with searches stopped after searchTimeLimit.
    TextDatabase(const std::string& fileName, std::chrono::milliseconds searchTimeLimit);
    // The same, with the file saved through the given system calls.
    TextDatabase(const std::string& fileName, SystemCalls& calls);
    // The same, with other times for a file to settle.
    TextDatabase(const std::string& fileName, SystemCalls& calls, const Settling& settling);
    // Saves the catalogue; a failure is reported on standard output.
    ~TextDatabase() override;

    bool add(const Book& book) override;
    // One save for all the books, merged with what another program saved meanwhile as add's
    // is; of a title held already, the book held stays.
    std::size_t addAll(BookSet& books) override;
    std::size_t remove(const Book& book) override;
    // The book held with the same title as book, if any.
    std::optional<Book> held(const Book& book) const;
    // Writes nothing when nothing was deleted here since this database's last save and the
    // file is still the one that save wrote.
    void save() override;
    // The books of which at least one non-empty query field, as a Perl-style regular
    // expression, matches somewhere in the same field; the whole catalogue for an empty query.
    // Waits by polling (PollingWaiter), with nothing else running; see SearchProcess for what
    // it throws.
    BookSet search(const Book& query) override;
    // The same, waiting through waiter.
    BookSet search(const Book& query, SearchWaiter& waiter);
    BookSet books() override;
    // The books held, read in place without a copy: valid until the catalogue next changes.
    const BookSet& heldBooks() const;
    GenreSet genres() override;
    bool reload() override;

    // The destructor leaves the file as it is: for a run that saved what it changed already,
    // such as an import, whose one save is the import's.
    void leaveFileAtEnd();

    // The catalogue in a file as the database reads it, the file left as it is (a missing one
    // is not created): empty when it is missing. Throws Database::Error when it is there but
    // cannot be read, is not a regular file, or is still being written at Settling's bound.
    // What the reading left out of the file goes into untaken, when given.
    static BookSet readCatalogue(const std::string& fileName,
                                 CatalogueReader::Untaken* untaken = nullptr);

private:
    // The file as last read or written here: a change of any of these means that another
    // program saved it since.
    struct FileIdentity {
        bool known = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        // The change time: a program that sets the modification time back (touch -r, rsync
        // --inplace -t) cannot set it.
        std::int64_t changedNs = 0;

        // Both known and alike.
        bool same(const FileIdentity& other) const;
        // Written by this database's last save, rather than read.
        bool written = false;
    };

    using Deadline = std::chrono::steady_clock::time_point;
    enum class Reading { Taken, Unreadable, Unsettled };

    // Whether a missing file is created, or left missing (the database then cannot be had).
    enum class Missing { Created, Left };
    TextDatabase(const std::string& fileName, SystemCalls& calls, const Settling& settling,
                 Missing missing);

    static FileIdentity identityOf(const struct stat& status);
    void load();
    // Reads the catalogue file into books (adding to them). Without a deadline the file is
    // taken as it is found; identity is left unknown when it changed while it was read. With
    // one, it is taken once it has settled by rule and no other process holds it open for
    // writing; Unsettled when it has not by the deadline, or when a signal that ends the run
    // came first (EndingSignals), books then given what could be read and identity left
    // unknown. Unreadable when it cannot be opened or read, or is not a regular file. Never
    // blocks on a pipe or a device.
    Reading readFile(BookSet& books, FileIdentity& identity, const Deadline* deadline,
                     const Settling& rule);
    // Waits until no other process holds the file open for writing (OtherWriters); false when
    // one still does at the deadline, or a signal that ends the run came first.
    bool writersDone(const Deadline& deadline);
    // Keeps the file as last read beside target ("books.txt~") when it held lines the reader
    // could not take, an older copy moved to the next numbered name; false when that failed.
    bool keepUntaken(const std::string& target);
    // Saves the catalogue, with adding (when given) added first; false when adding's title
    // is in the file as another program saved it. Throws Database::Error when it fails.
    bool store(const Book* adding);
    // Books to put into the catalogue once the file is taken in, and to take out again when
    // the save fails or must merge once more. put returns false to refuse them.
    struct Arrival {
        std::function<bool()> put;
        std::function<void()> takeBack;
    };
    // The same with any arrival: the one road of every save.
    bool store(const Arrival& arrival);
    // Whether the file on disk is no longer the one last read or written; throws
    // Database::Error when its status cannot be had.
    bool changedOnDisk(const std::string& failure);
    // Makes the catalogue the file's books, less the books deleted here since the last save
    // that the file holds with the same values. A book changed there stays. True when that
    // changed the catalogue.
    bool takeIn(BookSet& fileBooks, const FileIdentity& fileIdentity);
    // Removes the temporary files that saves cut off earlier left beside target.
    void removeLeftovers(const std::string& target);

    std::string fileName;
    Settling settling;
    BookSet catalogue;
    BookSet results;
    SystemCalls& calls;
    CatalogueReader reader;
    SearchProcess searchProcess;
    PollingWaiter polling;
    FileReplacer replacer;
    FileIdentity identity;
    // The books removed here since the file was last written here, as this database held
    // them: the deletions that the next save is to make in whatever the file then holds.
    BookSet removedHere;
    // The file as last read, when it held lines that the reader could not take (a record cut
    // off at the end, a second record with a title already read); empty otherwise.
    std::string untakenFile;
    // What the last reading could not take of the file, counted.
    CatalogueReader::Untaken untakenCounts;
    GenreCounts genreCounts;
    bool saveAtEnd = true;
};
