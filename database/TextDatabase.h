#pragma once

#include <sys/stat.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>

#include "Database.h"
#include "FileReplacer.h"

class SystemCalls;

// The catalogue held in memory and mirrored in a text file of four lines per book. The file
// is read when the database is built, rewritten after every book added, and rewritten once
// more when the database is destroyed.
class TextDatabase : public Database {
public:
    // The expression engine bounds the work of each match, but not of a whole search: a
    // pattern such as "(a*)*(?!)" costs a second or more on each of many short fields. A
    // search still running after this long is stopped with SearchTooLong.
    static constexpr std::chrono::seconds searchTimeLimit{10};

    class SearchTooLong : public std::runtime_error {
    public:
        SearchTooLong() noexcept;
    };

    // Loads the file, creating it empty when it is missing; throws Database::Error when it
    // can be neither read nor created.
    explicit TextDatabase(const std::string& fileName);
    // The same, with the file saved through the given system calls.
    TextDatabase(const std::string& fileName, SystemCalls& calls);
    // Saves the catalogue; a failure is reported on standard output.
    ~TextDatabase() override;

    bool add(const Book& book) override;
    std::size_t remove(const Book& book) override;
    void save() override;
    bool reload() override;
    // The books of which at least one non-empty query field, as a Perl-style regular
    // expression, matches somewhere in the same field; the whole catalogue for an empty query.
    BookSet search(const Book& query) override;
    BookSet books() override;
    GenreSet genres() override;

private:
    void load();
    // Remembers which file the catalogue was last read from or written to.
    void noteFile();
    void collectMatches(const std::string& key, const std::string& pattern);

    using Clock = std::chrono::steady_clock;

    std::string fileName;
    BookSet catalogue;
    BookSet results;
    Clock::time_point deadline;
    FileReplacer replacer;
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        struct timespec modified = {0, 0};
        bool operator==(const FileIdentity& other) const;
    };
    FileIdentity identity;
    std::set<std::string> removedTitles;
};
