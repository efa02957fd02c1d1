#include "core/Controller.h"

#include <exception>
#include <memory>
#include <utility>

#include "core/Database.h"
#include "core/Gui.h"
#include "core/Messages.h"
#include "database/TextDatabase.h"

Controller::Controller() : Controller(TextDatabase::searchTimeLimit) {}

Controller::Controller(std::chrono::milliseconds searchTimeLimit)
    : gui(nullptr), database(nullptr) {
    try {
        database = new TextDatabase("books.txt", SystemCalls::real(), TextDatabase::Waits(),
                                    searchTimeLimit);
    } catch (const Database::Error&) {
        // The window says so once it is attached (setGui).
    }
}

Controller::~Controller() {
    settle();
    delete database;
}

void Controller::setGui(Gui* gui) {
    this->gui = gui;
    if (database)
        refresh();
    else
        gui->showMessage(messages::noDatabase);
}

void Controller::setSearchWaiter(SearchWaiter* waiter) {
    searchWaiter = waiter;
}

void Controller::search(const Book& query) {
    settle();
    BookSet result =
        searchWaiter ? openDatabase().search(query, *searchWaiter) : openDatabase().search(query);
    bool everyFieldEmpty = true;
    for (const auto& key : Book::keys())
        everyFieldEmpty = everyFieldEmpty && query.at(key).empty();
    // Known to the display while it shows the result (showsSearch).
    std::optional<Book> before = shownQuery;
    if (everyFieldEmpty)
        shownQuery.reset();
    else
        shownQuery = query;
    try {
        gui->showBooks(result);
    } catch (...) {
        shownQuery = std::move(before);
        throw;
    }
    dispose(result);
}

void Controller::add(const Book& book) {
    store(book);
    removed.clear();
    refresh();
}

void Controller::store(const Book& book) {
    Database& catalogue = openDatabase();
    try {
        catalogue.add(book);
    } catch (const Database::Error&) {
        refresh();
        throw;
    }
}

std::optional<Book> Controller::remove(const Book& book) {
    TextDatabase& catalogue = openDatabase();
    std::optional<Book> gone = catalogue.held(book);
    if (gone) {
        removed.push_back(*gone);
        catalogue.remove(book);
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
    std::size_t added = openDatabase().addAll(books);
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
    delete database;
    database = nullptr;
}

bool Controller::savedAtClose() const {
    return !closedUnsaved;
}

void Controller::refresh() {
    shownQuery.reset();
    settle();
    TextDatabase& catalogue = openDatabase();
    refreshGenres();
    // Also when the catalogue has just become empty: the list must not keep books that are
    // no longer in it. The window takes its own copy of what it shows, so it reads the
    // catalogue's books in place, sparing a copy of the whole catalogue (and its freeing).
    gui->showBooks(catalogue.heldBooks());
}

void Controller::refreshGenres() {
    GenreSet genres = openDatabase().genres();
    gui->setGenres(std::move(genres));
}

void Controller::settle() {
    if (disposal.joinable())
        disposal.join();
}

void Controller::dispose(BookSet& books) {
    settle();
    try {
        auto doomed = std::make_unique<BookSet>(std::move(books));
        disposal = std::thread([copy = doomed.get()] { delete copy; });
        doomed.release();
    } catch (const std::exception&) {
        // No room for a thread: the copy goes here instead, as it would have anyway.
    }
}

TextDatabase& Controller::openDatabase() {
    if (!database)
        throw Database::Error(messages::noDatabase);
    return *database;
}
