#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/Database.h"
#include "core/PollingWaiter.h"
#include "database/file/CatalogueReader.h"
#include "database/HeldCatalogue.h"
#include "database/LockedStore.h"
#include "database/search/SearchProcess.h"
#include "database/file/SettledFile.h"
#include "database/file/SystemCalls.h"

namespace folianto {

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
//
// The database keeps the catalogue (a HeldCatalogue) and hands searches to their process; the
// file is LockedStore's (with SettledFile, Merge and Leftovers), the books a save adds an
// Arrival (OneBookAdded, BooksImported), each handed the catalogue for the call that changes it.
class TextDatabase : public Database {
public:
    // Loads the file, creating it empty when it is missing; throws Database::Error when it can
    // be neither read nor created. A file cut off at its end, or held open for writing by
    // another process, is waited for first, up to waits' bound. The file is read and saved
    // through calls; searches stop after searchTimeLimit (SearchProcess), with a SearchFailure
    // of the time limit.
    explicit TextDatabase(const std::string& fileName, SystemCalls& calls = SystemCalls::real(),
                          const FileWaits& waits = FileWaits(),
                          std::chrono::milliseconds searchTimeLimit = SearchProcess::defaultSearchTimeLimit);
    // Saves the catalogue; a failure is reported on standard output.
    ~TextDatabase() override;

    bool add(const Book& book) override;
    // One save for all the books, merged with what another program saved meanwhile as add's
    // is; of a title held already, the book held stays.
    std::size_t addAll(BookSet& books) override;
    std::size_t remove(const Book& book) override;
    std::optional<Book> held(const Book& book) const override;
    // Writes nothing when nothing was deleted here since this database's last save and the
    // file is still the one that save wrote.
    void save() override;
    // The books of which at least one non-empty query field, as a Perl-style regular
    // expression, matches somewhere in the same field; the whole catalogue for an empty query.
    // Waits through the waiter told last (setSearchWaiter), by default by polling
    // (PollingWaiter) with nothing else running; see SearchProcess for what it throws.
    BookSet search(const Book& query) override;
    BookSet books() override;
    const BookSet& heldBooks() const override;
    GenreSet genres() override;
    bool reload() override;

    // The destructor leaves the file as it is: for a run that saved what it changed already,
    // such as an import, whose one save is the import's.
    void leaveFileAtEnd();

    // The catalogue in a file as the database reads it, the file left as it is (a missing one
    // is not created): empty when it is missing. Throws Database::Error when it is there but
    // cannot be read, is not a regular file, or is still being written at the waits' bound.
    // What the reading left out of the file goes into untaken, when given.
    static BookSet readCatalogue(const std::string& fileName,
                                 CatalogueReader::Untaken* untaken = nullptr);

    void setSearchWaiter(SearchWaiter* waiter) override;
    // FileReplacer's resolveLinks of the file name.
    std::string fileSavedTo() override;
    // csvExport's writing of the books held, through the database's system calls.
    std::size_t exportBooks(const std::string& path, const std::string& format) override;

private:
    HeldCatalogue catalogue;
    LockedStore file;
    SearchProcess searchProcess;
    PollingWaiter polling;
    const std::string catalogueName;
    SystemCalls& calls;
    bool saveAtEnd = true;
    // The waiter that searches wait through; the polling one until another is told.
    SearchWaiter* searchWaiter = &polling;
};

}  // namespace folianto
