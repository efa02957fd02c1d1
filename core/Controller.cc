#include "Controller.h"

#include <malloc.h>

#include <exception>
#include <memory>

#include "Database.h"
#include "Gui.h"
#include "TextDatabase.h"

namespace {

const char* const noDatabase = "unable to open database";

} // namespace

Controller::Controller() : gui(nullptr), database(nullptr) {
    // The copies let go of in their own thread (dispose) are a million small blocks at a time.
    // Kept in the allocator's fast bins, they would all be merged by the next large request,
    // on the user's thread; without fast bins the freeing thread merges them as it goes.
    mallopt(M_MXFAST, 0);
    try {
        database = new TextDatabase("books.txt");
    } catch (const Database::Error&) {
        // The window says so once it is attached (setGui).
    }
}

Controller::~Controller() {
    if (disposal.joinable())
        disposal.join();
    delete database;
}

void Controller::setGui(Gui* gui) {
    this->gui = gui;
    if (database)
        refresh();
    else
        gui->showMessage(noDatabase);
}

void Controller::search(const Book& query) {
    BookSet result = openDatabase().search(query);
    gui->showBooks(result);
    dispose(result);
}

void Controller::add(const Book& book) {
    if (openDatabase().add(book))
        refresh();
}

void Controller::remove(const Book& book) {
    openDatabase().remove(book);
    refresh();
}

void Controller::update(const Book&) {
    gui->showMessage("sorry, but this feature isn't implemented yet");
}

bool Controller::reload() {
    if (!database || !database->reload())
        return false;
    refresh();
    return true;
}

void Controller::close() {
    delete database;
    database = nullptr;
}

void Controller::refresh() {
    BookSet all = openDatabase().books();
    refreshGenres();
    // Also when the catalogue has just become empty: the list must not keep books that are
    // no longer in it.
    gui->showBooks(all);
    dispose(all);
}

void Controller::refreshGenres() {
    GenreSet genres = openDatabase().genres();
    gui->setGenres(genres);
}

void Controller::dispose(BookSet& books) {
    if (disposal.joinable())
        disposal.join();
    try {
        auto doomed = std::make_unique<BookSet>(std::move(books));
        disposal = std::thread([copy = doomed.get()] { delete copy; });
        doomed.release();
    } catch (const std::exception&) {
        // No room for a thread: the copy goes here instead, as it would have anyway.
    }
}

Database& Controller::openDatabase() {
    if (!database)
        throw Database::Error(noDatabase);
    return *database;
}
