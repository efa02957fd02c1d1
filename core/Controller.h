#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/JoinedThread.h"

namespace folianto {

class Database;
class Gui;
class ImportReader;
struct ImportedBooks;
class ReadProgress;

// Stands between the window and the catalogue: turns the window's requests into calls on the
// database and answers through the display. Owns the database, not the display.
class Controller {
public:
    // Opens the catalogue file (catalogueFile) in the current directory, its searches stopped
    // after the text database's own time limit (10 seconds). When that file can be neither
    // read nor created, the controller goes on without a database.
    Controller();
    // The same, its searches stopped after searchTimeLimit.
    explicit Controller(std::chrono::milliseconds searchTimeLimit);
    // Deletes the database, which saves the catalogue.
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // The name of the catalogue file, "books.txt", in the current directory.
    static const std::string& catalogueFile();

    // Attaches the display and fills it; without a database, tells the user so instead. From
    // then on every search, a reload's included, waits through the display's waiter
    // (Gui::searchWaiter).
    void setGui(Gui* gui);

    // The operations below let every failure of the database through to the caller. Without a
    // database, search, add and remove throw CatalogueFailure (cannotOpen).
    // A search with at least one field filled in is run again whenever a reload changes the
    // catalogue, until the display shows the whole catalogue again.
    void search(const Book& query);
    // A title already in the catalogue is refused silently. The display is refreshed whether
    // the book went in or not, and when the save failed: the save may have taken in what
    // another program saved.
    void add(const Book& book);
    // Returns the book that went, its four values as they were; none when no book had the
    // title. The books deleted one after another can be brought back (undoRemove).
    std::optional<Book> remove(const Book& book);
    // Brings the book deleted last back, saved as add saves it, and refreshes the display;
    // returns it, or none when no delete is left to undo. When the save fails, the book can
    // be brought back again. An add or an import ends the deletes that can be undone.
    std::optional<Book> undoRemove();
    // The book that undoRemove would bring back next.
    std::optional<Book> lastRemoved() const;
    // How many of the books' titles the catalogue holds already.
    std::size_t heldTitles(const BookSet& books) const;
    // True while the display shows a search's result rather than the whole catalogue.
    bool showsSearch() const;
    // Adds the books whose titles are not in the catalogue yet, in one save, and refreshes
    // the display; returns how many went in (Database::addAll).
    std::size_t importBooks(BookSet& books);
    // Answers that updating is not available.
    void update(const Book& book);

    // Takes in what another program saved to the catalogue file and, when the catalogue
    // changed, refreshes the display (a search shown is run again, waiting through the
    // display's waiter); true then. Lets Database::Error through, and what the
    // search throws, after showing the whole catalogue.
    bool reload();
    // Saves the catalogue now, while the display is still up; without a database there is
    // nothing to save. When the save fails, the display is refreshed (the save may have taken
    // in another program's books) and Database::Error goes to the caller.
    void save();
    // Saves the catalogue for the last time and lets go of the database, as the destructor
    // does (a failure is reported on standard output, and by savedAtClose); how a run ends.
    void close();
    // False when close found a catalogue that could not be saved.
    bool savedAtClose() const;

    // The file that the catalogue's saves write to now (Database::fileSavedTo): what to
    // watch for another program's saves. Empty without a database.
    std::string fileSavedTo();
    // The books of a CSV or TSV file, read whole for importBooks by the import's reader; the
    // catalogue is left as it is (ImportReader::read). Without a database, Database::Error as
    // search's. With progress, it may run in a thread of its own while the display goes on,
    // until close.
    ImportedBooks readImport(const std::string& path, ReadProgress* progress = nullptr);
    // Writes the catalogue to a CSV file as `--export` does, in the layout named format
    // ("folianto" or "goodreads"); returns how many books went out (Database::exportBooks).
    // Without a database, Database::Error as search's.
    std::size_t exportBooks(const std::string& path, const std::string& format);

    void refresh();
    void refreshGenres();

private:
    // The database; CatalogueFailure (cannotOpen) when there is none.
    Database& requireDatabase();
    // Adds the book as add does, refreshing the display when the save fails.
    void store(const Book& book);
    // Lets go of a copy the display has taken in, in a thread of its own. Freeing a large
    // catalogue's copy book by book costs as much as making it, and the user need not wait
    // for it. The previous copy is gone first, so that at most one is being freed.
    void dispose(BookSet& books);
    // Waits until the previous copy is gone. A new copy made while the last one is being
    // freed costs several times as much: both threads queue for the same allocator.
    void awaitDisposal();

    Gui* gui;
    // The text database the controller creates; none when it could not be opened, or after
    // close.
    std::unique_ptr<Database> database;
    // The reader of the files to import, which the controller creates with the database.
    std::unique_ptr<ImportReader> importReader;
    std::optional<JoinedThread> disposal;
    // The query of the search the display shows; none while it shows the whole catalogue.
    std::optional<Book> shownQuery;
    // The books deleted since the last add or import, the last one last.
    std::vector<Book> removed;
    bool closedUnsaved = false;
};

}  // namespace folianto
