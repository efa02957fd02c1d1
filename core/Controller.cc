#include "core/Controller.h"

#include <exception>
#include <memory>
#include <utility>

#include "core/CatalogueFailure.h"
#include "core/Database.h"
#include "core/Gui.h"
#include "core/ImportReader.h"
#include "core/ImportedBooks.h"
#include "core/Messages.h"
// The one database the program has and its import's reader; everything else of them is
// reached through Database and ImportReader.
#include "database/exchange/CsvImportReader.h"
#include "database/TextDatabase.h"

namespace folianto {

namespace {

// From how many books on the first count of the genres runs beside the refill of the display,
// in a thread of its own: both go through every book. Fewer are counted sooner than a thread
// starts.
constexpr std::size_t countedBeside = 4096;

} // namespace

Controller::Controller() : Controller(SearchProcess::defaultSearchTimeLimit) {}

Controller::Controller(std::chrono::milliseconds searchTimeLimit)
    : gui(nullptr), importReader(std::make_unique<CsvImportReader>()) {
    try {
        database = std::make_unique<TextDatabase>(catalogueFile(), SystemCalls::real(),
                                                  FileWaits(), searchTimeLimit);
    } catch (const Database::Error&) {
        // The window says so once it is attached (setGui).
    }
}

Controller::~Controller() {
    awaitDisposal();
    database.reset();
}

const std::string& Controller::catalogueFile() {
    static const std::string name = "books.txt";
    return name;
}

void Controller::setGui(Gui* gui) {
    this->gui = gui;
    if (!database) {
        gui->showMessage(messages::noDatabase);
        return;
    }
    database->setSearchWaiter(gui->searchWaiter());
    refresh();
}

void Controller::search(const Book& query) {
    awaitDisposal();
    requireDatabase();
    // Known to the display while it shows the result (showsSearch).
    std::optional<Book> before = shownQuery;
    try {
        if (query.empty()) {
            // Every book matches: the display takes its own copy of what it shows, so it reads
            // the catalogue's books in place, sparing a copy of the whole catalogue.
            shownQuery.reset();
            gui->showBooks(database->heldBooks());
            return;
        }
        BookSet result = database->search(query);
        shownQuery = query;
        gui->showBooks(result);
        dispose(result);
    } catch (...) {
        shownQuery = std::move(before);
        throw;
    }
}

void Controller::add(const Book& book) {
    store(book);
    removed.clear();
    refresh();
}

void Controller::store(const Book& book) {
    requireDatabase();
    try {
        database->add(book);
    } catch (const Database::Error&) {
        refresh();
        throw;
    }
}

std::optional<Book> Controller::remove(const Book& book) {
    requireDatabase();
    std::optional<Book> gone = database->held(book);
    if (gone) {
        removed.push_back(*gone);
        database->remove(book);
    }
    refresh();
    return gone;
}

std::optional<Book> Controller::undoRemove() {
    if (removed.empty())
        return std::nullopt;
    const Book book = removed.back();
    store(book);
    removed.pop_back();
    refresh();
    return book;
}

std::optional<Book> Controller::lastRemoved() const {
    if (removed.empty())
        return std::nullopt;
    return removed.back();
}

std::size_t Controller::heldTitles(const BookSet& books) const {
    if (!database)
        return 0;
    std::size_t held = 0;
    for (const Book& book : books)
        held += database->held(book) ? 1 : 0;
    return held;
}

bool Controller::showsSearch() const {
    return shownQuery.has_value();
}

std::size_t Controller::importBooks(BookSet& books) {
    std::size_t added = requireDatabase().addAll(books);
    removed.clear();
    refresh();
    return added;
}

void Controller::update(const Book&) {
    gui->showMessage(messages::notImplemented);
}

bool Controller::reload() {
    if (!database || !database->reload())
        return false;
    if (!shownQuery) {
        refresh();
        return true;
    }
    refreshGenres();
    const Book query = *shownQuery;
    try {
        search(query);
    } catch (...) {
        // The other program's books are shown all the same.
        refresh();
        throw;
    }
    return true;
}

void Controller::save() {
    if (!database)
        return;
    try {
        database->save();
    } catch (const Database::Error&) {
        refresh();
        throw;
    }
}

void Controller::close() {
    if (!database)
        return;
    try {
        database->save();
    } catch (const Database::Error&) {
        closedUnsaved = true;
    }
    // Its own save, in the destructor, has nothing left to write after a save that went
    // through; after one that failed, it tries once more and reports on standard output.
    database.reset();
}

bool Controller::savedAtClose() const {
    return !closedUnsaved;
}

void Controller::refresh() {
    shownQuery.reset();
    awaitDisposal();
    requireDatabase();
    // Also when the catalogue has just become empty: the list must not keep books that are no
    // longer in it. The window takes its own copy of what it shows, so it reads the
    // catalogue's books in place, sparing a copy of the whole catalogue (and its freeing).
    const BookSet& books = database->heldBooks();
    // The first count of the genres after a load goes through every book, as the display's
    // refill does: the two run side by side, both only reading the books, and the display
    // hears of the genres once both are done, also when the refill fails.
    GenreSet genres;
    JoinedThread counting([this, &genres] { genres = database->genres(); },
                          books.size() >= countedBeside);
    if (!counting.threaded()) {
        // Counted here, first: a small catalogue, or no room for a thread.
        gui->setGenres(std::move(genres));
        gui->showBooks(books);
        return;
    }
    try {
        gui->showBooks(books);
    } catch (...) {
        counting.join();
        gui->setGenres(std::move(genres));
        throw;
    }
    counting.join();
    gui->setGenres(std::move(genres));
}

void Controller::refreshGenres() {
    GenreSet genres = requireDatabase().genres();
    gui->setGenres(std::move(genres));
}

void Controller::awaitDisposal() {
    disposal.reset();
}

void Controller::dispose(BookSet& books) {
    awaitDisposal();
    try {
        auto doomed = std::make_unique<BookSet>(std::move(books));
        // Without a thread, the copy goes here instead, as it would have anyway.
        disposal.emplace([copy = doomed.get()] { delete copy; });
        doomed.release();
    } catch (const std::exception&) {
        // No room for the thread's state: the copy goes here.
    }
}

Database& Controller::requireDatabase() {
    if (!database)
        throw CatalogueFailure(CatalogueFailure::Kind::cannotOpen);
    return *database;
}

std::string Controller::fileSavedTo() {
    return database ? database->fileSavedTo() : std::string();
}

ImportedBooks Controller::readImport(const std::string& path, ReadProgress* progress) {
    requireDatabase();
    return importReader->read(path, progress);
}

std::size_t Controller::exportBooks(const std::string& path, const std::string& format) {
    return requireDatabase().exportBooks(path, format);
}

}  // namespace folianto
