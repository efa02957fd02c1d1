#include "core/Controller.h"

#include <exception>
#include <memory>
#include <utility>

#include "core/Database.h"
#include "core/Gui.h"
#include "core/Messages.h"
#include "database/TextDatabase.h"

Controller::Controller() : gui(nullptr), database(nullptr) {
    try {
        database = new TextDatabase("books.txt");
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

void Controller::search(const Book& query) {
    settle();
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

std::size_t Controller::importBooks(BookSet& books) {
    std::size_t added = openDatabase().addAll(books);
    refresh();
    return added;
}

void Controller::update(const Book&) {
    gui->showMessage(messages::notImplemented);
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
    settle();
    BookSet all = openDatabase().books();
    refreshGenres();
    // Also when the catalogue has just become empty: the list must not keep books that are
    // no longer in it.
    gui->showBooks(all);
    dispose(all);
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

Database& Controller::openDatabase() {
    if (!database)
        throw Database::Error(messages::noDatabase);
    return *database;
}
