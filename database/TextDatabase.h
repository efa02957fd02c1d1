#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "core/Database.h"
#include "database/FileReplacer.h"
#include "database/SearchProcess.h"

class SystemCalls;
struct stat;

// The catalogue held in memory and mirrored in a text file of four lines per book. The file
// is read when the database is built, rewritten after every book added, and rewritten once
// more when the database is destroyed, unless its last save left nothing new to write.
//
// Other programs may save the same file meanwhile: another window on it, a sync tool that
// renames its copy over it. Each save therefore checks, under an advisory lock on the file's
// directory, whether the file is still the one last read or written here; when it is not, it
// reads it again and writes the union: the file's books, less the titles deleted here since
// the last save, plus the book being added. The catalogue in memory becomes that union.
class TextDatabase : public Database {
public:
    // The expression engine bounds the work of each match, but not of a whole search, and in
    // some constructs not even of one: its building and matching run in a process of their
    // own, which is stopped with SearchTooLong after this long.
    static constexpr std::chrono::seconds searchTimeLimit = SearchProcess::defaultTimeLimit;

    using SearchTooLong = SearchProcess::TooLong;

    // Loads the file, creating it empty when it is missing; throws Database::Error when it
    // can be neither read nor created.
    explicit TextDatabase(const std::string& fileName);
    // The same, with the file saved through the given system calls.
    TextDatabase(const std::string& fileName, SystemCalls& calls);
    // Saves the catalogue; a failure is reported on standard output.
    ~TextDatabase() override;

    bool add(const Book& book) override;
    std::size_t remove(const Book& book) override;
    // Writes nothing when nothing was deleted here since this database's last save and the
    // file is still the one that save wrote.
    void save() override;
    // The books of which at least one non-empty query field, as a Perl-style regular
    // expression, matches somewhere in the same field; the whole catalogue for an empty query.
    // Waits through SearchWaiter::current(); see SearchProcess for what it throws.
    BookSet search(const Book& query) override;
    BookSet books() override;
    GenreSet genres() override;
    bool reload() override;

private:
    // The file as last read or written here: a change of any of these means that another
    // program saved it since.
    struct FileIdentity {
        bool known = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        // Written by this database's last save, rather than read.
        bool written = false;
    };

    static FileIdentity identityOf(const struct stat& status);
    void load();
    // Reads the catalogue file into books (adding to them); false when it cannot be opened or
    // read, or is not a regular file. Never blocks on a pipe or a device.
    bool readFile(BookSet& books, FileIdentity& identity);
    // Saves the catalogue, with adding (when given) added first; false when adding's title
    // is in the file as another program saved it. Throws Database::Error when it fails.
    bool store(const Book* adding);
    // Whether the file on disk is no longer the one last read or written; throws
    // Database::Error when its status cannot be had.
    bool changedOnDisk(const std::string& failure);
    // Makes the catalogue the file's books less the titles deleted here since the last save;
    // true when that changed it.
    bool takeIn(BookSet& fileBooks, const FileIdentity& fileIdentity);
    // The advisory lock shared by every save of the file: a descriptor to close, or -1 when
    // the file system offers none.
    int lockDirectory(const std::string& target);
    void unlockDirectory(int fd);
    // Removes the temporary files that saves cut off earlier left beside target.
    void removeLeftovers(const std::string& target);
    // Keeps the genres in use as a book with this genre comes (+1) or goes (-1).
    void countGenre(const std::string& genre, int change);

    std::string fileName;
    BookSet catalogue;
    BookSet results;
    SystemCalls& calls;
    SearchProcess searchProcess;
    FileReplacer replacer;
    FileIdentity identity;
    // The titles removed here since the file was last written here: the deletions that the
    // next save is to make in whatever the file then holds.
    std::set<std::string> removedHere;
    // The genres in use and how many books have each, kept as books come and go, so that
    // each refresh need not go through every book; counted afresh after a load or a merge.
    std::map<std::string, std::size_t> genreCounts;
    GenreSet genresInUse;
    bool genresCounted = false;
};
