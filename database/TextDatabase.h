#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include "Database.h"
#include "FileReplacer.h"
#include "SearchProcess.h"

class SystemCalls;

// The catalogue held in memory and mirrored in a text file of four lines per book. The file
// is read when the database is built, rewritten after every book added, and rewritten once
// more when the database is destroyed.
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
    void save() override;
    // The books of which at least one non-empty query field, as a Perl-style regular
    // expression, matches somewhere in the same field; the whole catalogue for an empty query.
    // Waits through SearchWaiter::current(); see SearchProcess for what it throws.
    BookSet search(const Book& query) override;
    BookSet books() override;
    GenreSet genres() override;

private:
    void load();

    std::string fileName;
    BookSet catalogue;
    BookSet results;
    SearchProcess searchProcess;
    FileReplacer replacer;
};
