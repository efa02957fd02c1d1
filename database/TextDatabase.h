#pragma once

#include <string>

#include "Database.h"
#include "FileReplacer.h"

class SystemCalls;

// The catalogue held in memory and mirrored in a text file of four lines per book. The file
// is read when the database is built, rewritten after every book added, and rewritten once
// more when the database is destroyed.
class TextDatabase : public Database {
public:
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
    BookSet search(const Book& query) override;
    BookSet books() override;
    GenreSet genres() override;

private:
    void load();
    void collectMatches(const std::string& key, const std::string& pattern);

    std::string fileName;
    BookSet catalogue;
    BookSet results;
    FileReplacer replacer;
};
